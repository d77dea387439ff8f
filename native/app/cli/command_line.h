#pragma once

// The modes that need no window: help, version, `convert` and `run`. Both the light
// command-line program and the window's program answer them with this one function.
#include <optional>

#include "cli_options.h"

namespace vorlent::app {

inline constexpr const char* kVersionText = "Vorlent 0.5.0";

// The exit status of a command-line mode; nothing for the desktop window and serve mode.
std::optional<int> runCommandLineMode(const CliOptions& options);

// What both programs do first: read the arguments and answer a command-line mode. Returns the
// exit status when the program is done (bad arguments included); otherwise `options` holds the
// desktop or serve mode to start.
std::optional<int> startFromArguments(int argc, char** argv, CliOptions& options);

}  // namespace vorlent::app
