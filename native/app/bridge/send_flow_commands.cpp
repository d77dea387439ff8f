/*
 * Puts the editor's send flow behind two commands: one starts a send and replies from its
 * callback, the other cancels and replies at once.
 */
#include "bridge/send_flow_commands.h"

#include <utility>

namespace vorlent::bridge {

void SendFlowCommands::registerCommands(CommandTable& table) {
  table.addAsync("send_current_request", {{"autoSend", ArgType::Boolean, true}},
                 [this](const Args& args, Reply reply) {
                   flow_.sendCurrentRequest(
                       {args.boolean("autoSend")},
                       [this, reply = std::move(reply)](engine::SendOutcome outcome) {
                         Json out = engine::toJson(outcome);
                         // Read inside the callback, not when the send starts, so the value fits
                         // the moment of the reply.
                         out["sending"] = flow_.loading();
                         reply(std::move(out));
                       });
                 });
  table.add("cancel_current_request", {}, [this](const Args&) {
    flow_.cancelCurrentRequest();
    return Result<Json>(Json(nullptr));
  });
}

}  // namespace vorlent::bridge
