#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "bridge/command_table.h"
#include "model/response.h"
#include "store/store.h"
#include "transport/transport.h"

namespace vorlent::bridge {

// The settings dialog's data management and the help dialog's network checks:
//   `data_overview` {} → where the data lives, its size on disk and what it holds;
//   `data_backup` {} → an ExportedFile: the backup for the page to save;
//   `data_check_backup` {text} → what a chosen backup holds, or why it cannot be restored;
//   `data_restore` {text} → {keptAt}: the state replaced, the previous one kept in that file;
//   `data_clear` {scope: "all" | "history"} → {keptAt?}: "all" keeps the previous state aside
//   like a restore;
//   `network_diagnostic` {test} → one DiagnosticResult, sent through the shared transport.
// Data handlers run on the store thread.
class DataCommands {
 public:
  // The public services the network checks call; tests point them at a local server.
  struct DiagnosticTargets {
    std::string echoBase = "https://httpbin.org";
    std::string secureSite = "https://www.wikipedia.org/";
  };

  DataCommands(store::Store& store, std::filesystem::path dataDir, transport::Transport& transport,
               DiagnosticTargets targets);
  DataCommands(store::Store& store, std::filesystem::path dataDir, transport::Transport& transport)
      : DataCommands(store, std::move(dataDir), transport, DiagnosticTargets{}) {}

  // The table must not outlive this object.
  void registerCommands(CommandTable& table);

 private:
  Result<std::string> keepAside(const std::string& reason);

  store::Store& store_;
  std::filesystem::path dataDir_;
  transport::Transport& transport_;
  DiagnosticTargets targets_;
};

// What one network check makes of its reply: {name, status: "pass" | "fail", message, details?}.
// `test` is one of "connectivity", "tls", "headers", "oauth"; answers nothing for another name.
std::optional<Json> judgeDiagnostic(const std::string& test, const model::ResponseRecord& reply);

// The sum of the sizes of the regular files under `folder`; links are not followed.
std::uintmax_t folderBytes(const std::filesystem::path& folder);

}  // namespace vorlent::bridge
