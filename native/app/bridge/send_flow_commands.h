#pragma once

#include "bridge/command_table.h"
#include "engine/send_flow.h"

namespace vorlent::bridge {

// `send_current_request` ({autoSend?}) sends the request in the editor and answers with the
// flow's outcome plus `sending` (whether another send still runs); `cancel_current_request`
// ({}) aborts the newest send and answers null. Handlers run on the store thread.
class SendFlowCommands {
 public:
  explicit SendFlowCommands(engine::SendFlow& flow) : flow_(flow) {}

  // The table must not outlive the flow.
  void registerCommands(CommandTable& table);

 private:
  engine::SendFlow& flow_;
};

}  // namespace vorlent::bridge
