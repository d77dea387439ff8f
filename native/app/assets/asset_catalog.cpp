/*
 * Turns a request path into an embedded asset and unpacks its Brotli bytes; callers resolve first,
 * then decompress what they got.
 */
#include "assets/asset_catalog.h"

#include <brotli/decode.h>

namespace vorlent::assets {
namespace {

const EmbeddedAsset* find(std::string_view path) {
  for (const auto& asset : embeddedAssets()) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

}  // namespace

AssetResponse resolveAsset(std::string_view requestPath) {
  std::string_view path = requestPath.substr(0, requestPath.find_first_of("?#"));
  if (path.empty() || path == "/") path = "/index.html";
  if (const EmbeddedAsset* asset = find(path)) return {asset, false};
  // The asset is still null when no /index.html is embedded, so check it before use.
  return {find("/index.html"), true};
}

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  size_t decodedSize = asset.size;
  // decodedSize goes in as the buffer's capacity and comes back as the bytes written, so output
  // shorter than declared is refused too.
  const auto status = BrotliDecoderDecompress(asset.compressedSize, asset.data, &decodedSize,
                                              reinterpret_cast<uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != asset.size) return std::nullopt;
  return out;
}

}  // namespace vorlent::assets
