/*
 * Registers two converters with the importers, one for each document tree they may hold, both
 * ending in openApiToCollection.
 */
#include "specs/import_hook.h"

#include "io/json_view.h"
#include "io/native_formats.h"
#include "specs/quick_convert.h"

namespace vorlent::specs {

void installOpenApiConverter() {
  io::setOpenApiConverter(
      [](const nlohmann::ordered_json& document) { return openApiToCollection(document); },
      [](const io::FastNode& document) { return openApiToCollection(document); });
}

}  // namespace vorlent::specs
