#pragma once

#include <functional>
#include <string>

#include "common/result.h"

namespace vorlent::config {

struct WindowConfig {
  std::string label;
  std::string title;
  std::string entryPage;
  int width = 0;
  int height = 0;
};

// Everything fixed at build time that the shells apply at start-up.
struct HostConfig {
  std::string productName;
  std::string version;
  std::string identifier;
  WindowConfig window;
  std::string contentSecurityPolicy;
  std::string assetScheme;  // custom URI scheme the desktop window loads the UI from
};

// Builds the configuration and checks that what it names exists (the entry page among the
// embedded assets); fails with a description when it does not.
Result<HostConfig> buildHostConfig();

// Runs `work` on a fresh thread with an 8 MiB stack and waits for it. Fails with
// "unable to create thread with 8MiB stack" when the thread cannot be created.
Status runOnLargeStack(const std::function<void()>& work);

}  // namespace vorlent::config
