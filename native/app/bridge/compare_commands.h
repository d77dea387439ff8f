#pragma once

#include "bridge/command_table.h"
#include "engine/response_compare.h"
#include "store/store.h"

namespace vorlent::bridge {

// The Compare Responses dialog's one question, `compare_responses` ({baselineId, compareToId,
// current?, options?}): both responses taken from history with their cached bodies (or the
// displayed one for "current"), compared, and everything the dialog's tabs show. Runs on the
// store thread, which holds the history and the cached bodies.
class CompareCommands {
 public:
  explicit CompareCommands(store::Store& store) : store_(store) {}

  // The table must not outlive this object.
  void registerCommands(CommandTable& table);

 private:
  store::Store& store_;
  engine::ChangedPathsMemory memory_;
};

}  // namespace vorlent::bridge
