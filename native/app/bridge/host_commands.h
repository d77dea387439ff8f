#pragma once

#include <filesystem>
#include <string_view>

#include "bridge/command_table.h"

namespace vorlent::bridge {

struct HostContext {
  std::filesystem::path appDataDir;
};

// The host's own file, path and storage commands, shared by every shell.
void registerHostCommands(CommandTable& table, const HostContext& context);

// `upload_file`: keeps a copy of a file the page holds as bytes under the data folder.
void registerUploadCommands(CommandTable& table, const HostContext& context);

// The same for a file whose bytes arrive as they are (the served page posts them so, without
// Base64 and JSON around them); the reply is `upload_file`'s.
Result<Json> storeUploadedBytes(const HostContext& context, std::string_view name,
                                std::string_view bytes);

}  // namespace vorlent::bridge
