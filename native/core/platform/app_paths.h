#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace vorlent::platform {

inline constexpr std::string_view kAppIdentifier = "com.kestrine.app.dev";

// The per-user application data directory: the override when given (from --data-dir),
// otherwise $XDG_DATA_HOME/<id> when that is an absolute path, otherwise
// $HOME/.local/share/<id>. Nothing is created here.
Result<std::filesystem::path> appDataDir(const std::optional<std::string>& overrideDir);

}  // namespace vorlent::platform
