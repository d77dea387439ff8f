// Postman files come from anywhere: the collection, single-request and environment importers
// must never crash, hang or throw, and an imported collection must survive the native export
// and import unchanged in shape. A file's text, which may take the fast JSON reader, must give
// the collection that the general reader's document gives.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "io/format_detection.h"
#include "io/json_text.h"
#include "io/native_formats.h"
#include "io/postman.h"

namespace {

// Ids are new on every import; the rest must match.
nlohmann::ordered_json withoutIds(nlohmann::ordered_json json) {
  if (json.is_object()) {
    json.erase("id");
    for (auto& [key, value] : json.items()) value = withoutIds(value);
  } else if (json.is_array()) {
    for (auto& value : json) value = withoutIds(value);
  }
  return json;
}

void compareReaders(std::string_view text) {
  using namespace vorlent::io;  // NOLINT(google-build-using-namespace)
  const auto document = parseImportText(text);
  if (!document) return;
  const auto fromDocument = importPostmanCollection(*document);
  const auto fromText = convertImport(text, format::postman);
  if (fromText.ok() != fromDocument.ok()) std::abort();
  if (!fromText.ok()) {
    if (fromText.error().code != fromDocument.error().code) std::abort();
    return;
  }
  if (withoutIds(fromText->collection) != withoutIds(*fromDocument)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorlent::io;  // NOLINT(google-build-using-namespace)
  const std::string_view text(reinterpret_cast<const char*>(data), size);  // NOLINT

  (void)importPostmanRequest(text);
  (void)isPostmanCollection(text);
  compareReaders(text);
  const auto json = parseJsonText(text);
  if (!json) return 0;
  (void)importPostmanEnvironment(*json);
  auto collection = importPostmanCollection(*json);
  if (!collection) return 0;
  auto back = convertImport(exportToPellax(*collection).contents, "unknown");
  if (!back || back->collection.items.size() != collection->items.size()) std::abort();
  return 0;
}
