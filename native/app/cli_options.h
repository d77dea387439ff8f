#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/convert_command.h"
#include "common/result.h"
#include "transport/url_guard.h"

namespace vorlent::app {

enum class Mode { Desktop, Serve, Help, Version, Convert };

struct CliOptions {
  Mode mode = Mode::Desktop;
  std::optional<std::string> dataDir;
  // serve
  std::string host = "127.0.0.1";
  unsigned port = 0;
  // desktop
  bool selfTest = false;
  std::string screenshotPath;
  std::string selfTestSendUrl;
  // convert
  ConvertOptions convert;
};

Result<CliOptions> parseCliOptions(const std::vector<std::string>& args);

// Whether the served page's host is this machine: then the user's own network is a fair
// target for sends; a host reachable from elsewhere must not become a door into its network.
bool isLoopbackHost(std::string_view host);

transport::Profile transportProfile(const CliOptions& options);

const char* usageText();

}  // namespace vorlent::app
