#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorlent::assets {

// One front-end file carried inside the binary, Brotli-compressed.
struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/index-abc.js"
  std::string_view mimeType;
  const unsigned char* data;
  std::size_t compressedSize;
  std::size_t size;
};

// Defined by the generated source.
std::span<const EmbeddedAsset> embeddedAssets();

struct AssetResponse {
  const EmbeddedAsset* asset = nullptr;
  bool fellBackToEntry = false;
};

// Looks a request path up; anything unknown gets the entry page so client-side routes work.
// The query string and fragment are ignored; "/" is the entry page.
AssetResponse resolveAsset(std::string_view requestPath);

std::optional<std::string> decompress(const EmbeddedAsset& asset);

}  // namespace vorlent::assets
