#pragma once

#include "bridge/command_table.h"
#include "workspace/workspace_sync.h"

namespace vorlent::bridge {

// The workspace folder link as the page reaches it: `workspace_status`, `workspace_link`,
// `workspace_unlink`, `workspace_sync`, `workspace_save`, `workspace_set_autosave`,
// `workspace_discard`, `workspace_focus` and `workspace_pre_switch_check`. Each outcome
// carries the notice to show and the status afterwards. Handlers run on the store thread.
class WorkspaceCommands {
 public:
  explicit WorkspaceCommands(workspace::WorkspaceSync& sync) : sync_(sync) {}

  // The table must not outlive the sync controller.
  void registerCommands(CommandTable& table);

 private:
  Json outcome(bool success, const std::string& message, const std::string& code = {}) const;

  workspace::WorkspaceSync& sync_;
};

}  // namespace vorlent::bridge
