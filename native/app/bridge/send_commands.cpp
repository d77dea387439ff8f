#include "bridge/send_commands.h"

#include <utility>

#include "model/response.h"

namespace vorlent::bridge {

SendCommands::SendCommands(transport::TransportConfig config) : transport_(std::move(config)) {}

void SendCommands::registerCommands(CommandTable& table) {
  table.addAsync(
      "send_request", {{"options", ArgType::Object}}, [this](const Args& args, Reply reply) {
        transport_.sendJson(
            args.json("options"),
            [reply = std::move(reply)](model::ResponseRecord response) { reply(Json(response)); });
      });
}

}  // namespace vorlent::bridge
