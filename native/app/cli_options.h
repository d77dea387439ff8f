#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace vorlent::app {

enum class Mode { Desktop, Serve, Help, Version };

struct CliOptions {
  Mode mode = Mode::Desktop;
  std::optional<std::string> dataDir;
  // serve
  std::string host = "127.0.0.1";
  unsigned port = 0;
  // desktop
  bool selfTest = false;
  std::string screenshotPath;
};

Result<CliOptions> parseCliOptions(const std::vector<std::string>& args);

const char* usageText();

}  // namespace vorlent::app
