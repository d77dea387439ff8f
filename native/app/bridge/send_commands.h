#pragma once

#include <memory>

#include "bridge/command_table.h"
#include "transport/transport.h"

namespace vorlent::bridge {

// `send_request` ({options}): the page's assembled request goes out through the transport and
// the reply is the ResponseRecord. Failures of the exchange are status-0 replies, never errors.
// Replies arrive on the transport's I/O thread; shells marshal them to their loop.
class SendCommands {
 public:
  explicit SendCommands(transport::TransportConfig config = {});
  // Sends through a transport the caller owns and shares with other senders.
  explicit SendCommands(transport::Transport& shared) : transport_(&shared) {}

  // The table must not outlive this object: its handler sends through our transport.
  void registerCommands(CommandTable& table);

 private:
  std::unique_ptr<transport::Transport> owned_;
  transport::Transport* transport_ = nullptr;
};

}  // namespace vorlent::bridge
