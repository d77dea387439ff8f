#pragma once

#include <string>

#include "bridge/command_table.h"
#include "bridge/event_hub.h"
#include "config/host_config.h"

namespace vorlent::desktop {

struct DesktopOptions {
  // Load the UI, make one storage round trip through the bridge, optionally save a screenshot,
  // and exit 0 only when all of that worked.
  bool selfTest = false;
  std::string screenshotPath;
  // Also type this URL into the editor, press Send and wait for the response to show.
  std::string sendUrl;
};

// Opens the window on the embedded UI and runs the GTK main loop until the window is gone.
// `commands` gains the window's own commands. Answers the process exit status.
// Host events go to the page while the window lives: `events` points at it meanwhile.
int runDesktop(bridge::CommandTable& commands, const config::HostConfig& config,
               const DesktopOptions& options, bridge::EventHub& events);

}  // namespace vorlent::desktop
