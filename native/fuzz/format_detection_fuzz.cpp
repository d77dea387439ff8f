// Any pasted, loaded or downloaded text goes through detection and conversion: JSON, strict
// YAML, cURL and every importer behind them must answer without crashing, hanging or running
// away in memory, whatever format the user forces.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/format_detection.h"
#include "io/native_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorlent::io;  // NOLINT(google-build-using-namespace)
  const std::string_view text(reinterpret_cast<const char*>(data), size);  // NOLINT

  (void)detectCollectionFormat(text);
  for (const std::string_view key :
       {format::unknown, format::native, format::nativeRequest, format::postman, format::openapi}) {
    (void)convertImport(text, key);
  }
  if (const auto json = parseImportText(text)) {
    (void)importedCollectionId(*json);
    for (const std::string_view key : {format::postman, format::nativeEnvironment}) {
      (void)validateEnvironment(convertEnvironment(*json, key));
    }
  }
  (void)detectEnvironmentFormat(text);
  return 0;
}
