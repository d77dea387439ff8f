#pragma once

#include <optional>
#include <string>

#include "bridge/command_table.h"
#include "bridge/event_sink.h"
#include "store/executor.h"
#include "store/store.h"
#include "store/ui_mirror.h"
#include "store/wire_contract.h"

namespace vorlent::bridge {

// The page's view of the store: `store_snapshot` once, `dispatch` for every intent, and a
// "state" event with the changed slices after each batch of dispatches (also for dispatches
// made by the core itself, such as a finished send). The reply to `dispatch` carries the same
// changes, so the page's mirror is current when its promise resolves in either shell.
class StoreBridge {
 public:
  // Intents are held to `contract`; a store of other slices (tests) brings its own.
  StoreBridge(store::Store& store, EventSink& events, store::Executor& executor,
              const store::WireContract& contract = store::WireContract::embedded());

  void registerCommands(CommandTable& table);

  // Sends what changed since the last publication, if anything; answers it.
  Json publish();

  // A message for the user. Said before any page has read the state (a damaged saved state is
  // found at start), it waits and comes with the first snapshot as `notices`.
  // A duration in seconds goes out as `duration`; without one the page's default applies.
  void notify(const std::string& level, const std::string& message,
              std::optional<int> durationSeconds = std::nullopt);

 private:
  store::Store& store_;
  EventSink& events_;
  store::Executor& executor_;
  const store::WireContract& contract_;
  store::UiMirror mirror_;
  bool publishScheduled_ = false;
  bool pageConnected_ = false;
  Json pendingNotices_ = Json::array();
};

}  // namespace vorlent::bridge
