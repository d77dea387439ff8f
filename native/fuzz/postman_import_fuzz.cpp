// Postman files come from anywhere: the collection, single-request and environment importers
// must never crash, hang or throw, and an imported collection must survive the native export
// and import unchanged in shape.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "io/json_text.h"
#include "io/native_formats.h"
#include "io/postman.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorlent::io;  // NOLINT(google-build-using-namespace)
  const std::string_view text(reinterpret_cast<const char*>(data), size);  // NOLINT

  (void)importPostmanRequest(text);
  (void)isPostmanCollection(text);
  const auto json = parseJsonText(text);
  if (!json) return 0;
  (void)importPostmanEnvironment(*json);
  auto collection = importPostmanCollection(*json);
  if (!collection) return 0;
  auto back = convertImport(exportToPellax(*collection).contents, "unknown");
  if (!back || back->collection.items.size() != collection->items.size()) std::abort();
  return 0;
}
