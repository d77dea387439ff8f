#pragma once

#include "bridge/command_table.h"
#include "store/store.h"

namespace vorlent::bridge {

// The history panel's questions: `history_query` ({filters?, sort?: "newest" | "oldest",
// idsOnly?}) → the visible entries in order (their ids with `idsOnly`); `history_to_request` ({entryId}) → the RequestSpec that "Use
// Request" and "Replay Request" load into the editor. Handlers run on the store thread.
class HistoryCommands {
 public:
  explicit HistoryCommands(store::Store& store) : store_(store) {}

  // The table must not outlive the store.
  void registerCommands(CommandTable& table);

 private:
  store::Store& store_;
};

}  // namespace vorlent::bridge
