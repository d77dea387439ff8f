// The cURL importer reads pasted text and the exporter's own output: neither may crash, hang or
// throw on any input. The input is read once as a whole paste in every shell flavour, and its
// pieces (split at NUL bytes) also fill a request that goes out through the exporter and back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/curl_export.h"
#include "io/curl_import.h"

namespace {

using namespace vorlent::io;  // NOLINT(google-build-using-namespace)

std::vector<std::string> pieces(std::string_view text) {
  std::vector<std::string> out;
  while (out.size() < 5) {
    const std::size_t nul = text.find('\0');
    out.emplace_back(text.substr(0, nul));
    if (nul == std::string_view::npos) break;
    text.remove_prefix(nul + 1);
  }
  out.resize(5);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);  // NOLINT

  for (const CurlShell shell :
       {CurlShell::Auto, CurlShell::Unix, CurlShell::PowerShell, CurlShell::Cmd}) {
    const CurlImportResult result = parseCurlInput(text, {shell});
    for (const ParsedCurlRequest& request : result.requests) {
      (void)buildCurlCommand(toRequestSpec(request), {true, CurlShell::Unix});
    }
    (void)tokenizeCurlCommand(text, shell);
  }
  (void)isCurlCommand(text);
  (void)compactJsonBody(text);

  const std::vector<std::string> parts = pieces(text);
  vorlent::model::RequestSpec spec;
  spec.method = "POST";
  spec.url = "https://x.io/" + parts[0];
  vorlent::model::KeyValueRow header;
  header.key = "X-" + parts[1];
  header.value = parts[2];
  spec.headers.push_back(header);
  vorlent::model::KeyValueRow param;
  param.key = parts[1];
  param.value = parts[3];
  spec.params.push_back(param);
  spec.bodyType = size % 2 == 0 ? "json" : "raw";
  spec.body.json = parts[4];
  spec.body.raw = parts[4];
  for (const CurlShell shell : {CurlShell::Unix, CurlShell::PowerShell, CurlShell::Cmd}) {
    for (const bool multiLine : {false, true}) {
      auto command = buildCurlCommand(spec, {multiLine, shell});
      if (command) (void)parseCurlInput(*command, {shell});
    }
  }
  return 0;
}
