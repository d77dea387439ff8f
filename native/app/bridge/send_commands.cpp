/*
 * Registers the command that sends the page's assembled request through the transport and answers
 * when the response arrives.
 */
#include "bridge/send_commands.h"

#include <utility>

#include "model/response.h"

namespace vorlent::bridge {

// owned_ is declared before transport_, so it is already set when the pointer is taken from it.
SendCommands::SendCommands(transport::TransportConfig config)
    : owned_(std::make_unique<transport::Transport>(std::move(config))), transport_(owned_.get()) {}

void SendCommands::registerCommands(CommandTable& table) {
  table.addAsync(
      "send_request", {{"options", ArgType::Object}}, [this](const Args& args, Reply reply) {
        transport_->sendJson(
            args.json("options"),
            [reply = std::move(reply)](model::ResponseRecord response) { reply(Json(response)); });
      });
}

}  // namespace vorlent::bridge
