#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/convert_command.h"
#include "cli/run_command.h"
#include "common/result.h"

namespace vorlent::app {

enum class Mode { Desktop, Serve, Help, Version, Convert, Run, RunHelp };

struct CliOptions {
  Mode mode = Mode::Desktop;
  std::optional<std::string> dataDir;
  // serve
  std::string host = "127.0.0.1";  // always a loopback address
  unsigned port = 0;
  // desktop
  bool selfTest = false;
  std::string screenshotPath;
  std::string selfTestSendUrl;
  // convert
  ConvertOptions convert;
  // run
  RunOptions run;
};

Result<CliOptions> parseCliOptions(const std::vector<std::string>& args);

// Whether the host names this machine's loopback interface, the only place `vorlent serve`
// listens.
bool isLoopbackHost(std::string_view host);

const char* usageText();

}  // namespace vorlent::app
