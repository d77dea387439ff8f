#pragma once

#include <filesystem>

#include "bridge/command_table.h"

namespace vorlent::bridge {

struct HostContext {
  std::filesystem::path appDataDir;
};

// The host's own file, path and storage commands, shared by every shell.
void registerHostCommands(CommandTable& table, const HostContext& context);

// `upload_file`: keeps a copy of a file the page holds as bytes under the data folder.
void registerUploadCommands(CommandTable& table, const HostContext& context);

}  // namespace vorlent::bridge
