#pragma once

// `vorlent run`: a collection run from the command line, for CI. Pure C++ over the core, so it
// starts without anything of the window.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "secrets/secret_vault.h"

namespace vorlent::app {

struct RunOptions {
  std::string input;  // a collection file, or a folder of them
  std::optional<std::string> environmentFile;
  std::vector<std::pair<std::string, std::string>> variables;  // --env-var, in order
  int iterations = 1;
  std::int64_t delayMs = 0;
  bool bail = false;
  bool parallel = false;
  std::int64_t timeoutMs = 30000;
  bool insecure = false;
  std::vector<std::string> reporters{"cli"};
  std::string jsonExport = "vorlent-report.json";
  std::string junitExport = "vorlent-report.xml";
  std::optional<std::string> folder;
  std::optional<std::string> dataDir;
};

// The words after `run`.
Result<RunOptions> parseRunOptions(const std::vector<std::string>& args);

// What the run reads of the process around it.
struct RunContext {
  bool terminal = false;  // standard output is a terminal: progress is shown
  // The process environment as NAME=VALUE pairs; VORLENT_VAR_<name> sets a variable.
  std::vector<std::pair<std::string, std::string>> processEnvironment;
  // The app's secret store for the data directory, opened only when a secret-typed variable has
  // no value from the command line or the process environment. None: no store (CI).
  std::function<std::unique_ptr<secrets::SecretVault>(const std::optional<std::string>& dataDir)>
      openSecrets;
  // Given the run's stop, which may be called from any thread: an interrupt (Ctrl+C, a CI
  // job's time-out) then ends the run as a stopped one, with its reports written.
  std::function<void(std::function<void()> stop)> onInterrupt;
};

// 0 when every request succeeded, 1 when any failed or was skipped, 2 for bad input.
int runCollectionCommand(const RunOptions& options, std::ostream& out, std::ostream& err,
                         const RunContext& context);

const char* runUsageText();

}  // namespace vorlent::app
