#include "cli/command_line.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/convert_command.h"
#include "cli/run_command.h"
#include "platform/app_paths.h"
#include "secrets/keyring_vault.h"
#include "secrets/secret_vault.h"
#include "specs/import_hook.h"

extern char** environ;  // NOLINT(readability-identifier-naming): the C library's name

namespace vorlent::app {
namespace {

std::vector<std::pair<std::string, std::string>> processEnvironment() {
  std::vector<std::pair<std::string, std::string>> out;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos)
      out.emplace_back(text.substr(0, equals), text.substr(equals + 1));
  }
  return out;
}

// The store the app itself uses: the keyring when a session bus is there to answer (asking
// without one costs a time-out), else the owner-only file in the data directory.
std::unique_ptr<secrets::SecretVault> openAppSecrets(const std::optional<std::string>& dataDir) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus != nullptr && *bus != '\0') {
    if (auto keyring = openKeyringVault(); keyring) return std::move(*keyring);
  }
  auto dir = platform::appDataDir(dataDir);
  if (!dir) return nullptr;
  return std::make_unique<secrets::FileSecretVault>(*dir);
}

// The first interrupt stops the run (its reports are still written); a second one ends the
// program at once. Called before the run starts any thread, so that all of them inherit the
// blocked signals and only the watcher takes them.
void watchInterrupts(std::function<void()> stop) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
  std::thread([signals, stop = std::move(stop)] {
    int received = 0;
    if (sigwait(&signals, &received) != 0) return;
    std::fputs("vorlent run: stopping; the request in flight finishes (interrupt again to quit)\n",
               stderr);
    stop();
    if (sigwait(&signals, &received) == 0) std::_Exit(128 + received);
  }).detach();
}

}  // namespace

std::optional<int> runCommandLineMode(const CliOptions& options) {
  switch (options.mode) {
    case Mode::Help:
      std::fputs(usageText(), stdout);
      return 0;
    case Mode::RunHelp:
      std::fputs(runUsageText(), stdout);
      return 0;
    case Mode::Version:
      std::puts(kVersionText);
      return 0;
    case Mode::Convert:
      // Collection imports read OpenAPI documents through the specs area.
      specs::installOpenApiConverter();
      return runConvert(options.convert, std::cin, std::cout, std::cerr);
    case Mode::Run: {
      specs::installOpenApiConverter();
      RunContext context;
      context.terminal = isatty(STDOUT_FILENO) == 1;
      context.processEnvironment = processEnvironment();
      context.openSecrets = openAppSecrets;
      context.onInterrupt = watchInterrupts;
      return runCollectionCommand(options.run, std::cout, std::cerr, context);
    }
    case Mode::Desktop:
    case Mode::Serve:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<int> startFromArguments(int argc, char** argv, CliOptions& options) {
  // A reader that goes away (a pipe into `head`) must end a write with an error, not the program.
  std::signal(SIGPIPE, SIG_IGN);
  auto parsed = parseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed) {
    std::fprintf(stderr, "vorlent: %s\n%s", parsed.message().c_str(), usageText());
    return 2;
  }
  options = *parsed;
  return runCommandLineMode(options);
}

}  // namespace vorlent::app
