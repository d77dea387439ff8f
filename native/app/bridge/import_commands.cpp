/*
 * Registers the command that turns pasted text into a request record, passing the importer's
 * message on when the text cannot be read.
 */
#include "bridge/import_commands.h"

#include "io/request_import.h"
#include "specs/quick_convert.h"

namespace vorlent::bridge {

void registerImportCommands(CommandTable& table) {
  table.add("import_request", {{"format", ArgType::Text}, {"text", ArgType::Text}},
            [](const Args& args) -> Result<nlohmann::ordered_json> {
              // The OpenAPI conversion is handed to the importer as an argument, which keeps that
              // choice here.
              auto request = io::importRequestText(args.text("format"), args.text("text"),
                                                   specs::openApiFirstOperationToRequest);
              if (!request) return Result<nlohmann::ordered_json>::failure(request.message());
              return Result<nlohmann::ordered_json>(nlohmann::ordered_json(request.value()));
            });
}

}  // namespace vorlent::bridge
