/*
 * Starts the program: reads the arguments, prepares the data folder, wires the store, transport
 * and command groups into one command table, and restores the saved state. It then builds the host
 * configuration and hands the table to either the desktop window or the local server, which blocks
 * until the user quits. Afterwards pending saves are written out. The parts hold references to one
 * another as locals of main, so their order of declaration matters: they are destroyed in reverse,
 * users before what they use.
 */
#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/command_table.h"
#include "bridge/compare_commands.h"
#include "bridge/curl_commands.h"
#include "bridge/data_commands.h"
#include "bridge/event_hub.h"
#include "bridge/examples_commands.h"
#include "bridge/exchange_commands.h"
#include "bridge/history_commands.h"
#include "bridge/host_commands.h"
#include "bridge/import_commands.h"
#include "bridge/library_commands.h"
#include "bridge/runner_commands.h"
#include "bridge/send_commands.h"
#include "bridge/send_flow_commands.h"
#include "bridge/spec_commands.h"
#include "bridge/store_commands.h"
#include "bridge/workspace_commands.h"
#include "cli/command_line.h"
#include "cli_options.h"
#include "config/host_config.h"
#include "desktop/desktop_shell.h"
#include "dialogs/gtk_dialogs.h"
#include "engine/secret_sync.h"
#include "glib_executor.h"
#include "platform/app_paths.h"
#include "platform/kv_storage.h"
#include "secrets/classify.h"
#include "secrets/keyring_vault.h"
#include "secrets/secret_vault.h"
#include "serve/serve_server.h"
#include "specs/import_hook.h"
#include "store/app_store.h"
#include "store/persistence.h"
#include "store/storage_persist_target.h"
#include "transport/transport.h"

namespace {

using vorlent::app::CliOptions;
using vorlent::app::Mode;

// Differs from the plain 1 of the other start-up failures here, so a caller can tell a failed
// configuration build apart.
constexpr int kConfigFailureStatus = 101;

// A variable that is set but empty counts as no display. This looks at the environment alone;
// whether GTK can really connect shows later, in gtk_init_check.
bool hasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Serves the page until SIGINT or SIGTERM, then answers 0; a failed start answers 1 without
// entering the loop. The table is const here, so commands must be registered before the call.
int runServe(const vorlent::bridge::CommandTable& commands,
             const vorlent::config::HostConfig& config, const CliOptions& options,
             vorlent::bridge::EventHub& events, const std::filesystem::path& dataDir) {
  vorlent::serve::ServeServer server(commands, config);
  vorlent::serve::ServeOptions serveOptions;
  serveOptions.address = options.host;
  serveOptions.port = options.port;
  // The callback owns its copy of the context, so it does not depend on `dataDir` staying alive.
  serveOptions.upload = [context = vorlent::bridge::HostContext{dataDir}](
                            std::string_view name, std::string_view bytes) {
    return vorlent::bridge::storeUploadedBytes(context, name, bytes);
  };
  auto url = server.start(serveOptions);
  if (!url) {
    std::fprintf(stderr, "vorlent: %s\n", url.message().c_str());
    return 1;
  }
  // Set after a successful start and cleared before returning, because `server` is a local and the
  // hub outlives it.
  events.setTarget(&server);
  std::printf("Vorlent is running at %s\n", url->c_str());
  std::printf("Open that address in a browser on this machine; press Ctrl+C to stop.\n");
  // When stdout is a pipe it is fully buffered, and a parent process waiting for the address would
  // not see it while the loop runs.
  std::fflush(stdout);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // GLib calls this from the main loop rather than inside the signal handler, so the loop ends
  // normally and main still gets to save the state.
  auto quit = [](gpointer l) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGTERM, quit, loop);
  g_unix_signal_add(SIGINT, quit, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  events.setTarget(nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CliOptions options;
  // A status here means the program is already finished and exits with it; an empty optional means
  // start-up goes on with the filled `options`.
  if (const auto status = vorlent::app::startFromArguments(argc, argv, options)) return *status;
  // Collection imports (here and in the dialogs) read OpenAPI documents through the specs area.
  vorlent::specs::installOpenApiConverter();

  auto dataDir = vorlent::platform::appDataDir(options.dataDir);
  if (!dataDir) {
    std::fprintf(stderr, "%s\n", dataDir.message().c_str());
    return 1;
  }
  // With an error code, a folder that cannot be made gives a message and exit status 1 instead of
  // an exception. A folder that already exists is not an error.
  std::error_code ec;
  std::filesystem::create_directories(*dataDir / "storage", ec);
  if (ec) {
    std::fprintf(stderr, "Failed to create storage directory: %s\n", ec.message().c_str());
    return 1;
  }

  // Must come before the later checks of `mode`, which pick the dialog commands and the shell. A
  // self-test keeps its mode, so without a display it does not turn into a server that waits for a
  // signal.
  if (options.mode == Mode::Desktop && !hasDisplay() && !options.selfTest) {
    std::fprintf(stderr, "vorlent: no display found; serving the UI to a browser instead\n");
    options.mode = Mode::Serve;
  }

  vorlent::bridge::CommandTable commands;
  vorlent::bridge::registerHostCommands(commands, {*dataDir});
  vorlent::bridge::registerUploadCommands(commands, {*dataDir});
  // Made before the transport, so replies of sends still running at exit find it.
  vorlent::app::GlibExecutor executor;
  // Both shells serve only this machine, so the user's own network is a fair target for sends.
  vorlent::transport::Transport transport(
      {vorlent::transport::Profile::Desktop, {}, {}, vorlent::secrets::isCredentialHeader});
  vorlent::bridge::SendCommands sends(transport);
  sends.registerCommands(commands);

  // The application state: restored before any page can read it, written back as it changes
  // and once more when the program ends.
  vorlent::bridge::EventHub events;
  // The command groups below keep working on this one store, so it has to be created before them
  // and destroyed after them.
  auto app = vorlent::store::createAppStore();
  vorlent::bridge::StoreBridge storeBridge(*app.store, events, executor);
  storeBridge.registerCommands(commands);
  // The callbacks capture `transport` and `storeBridge` by reference; both are declared earlier
  // and so outlive the flow. The same holds for the runner commands below.
  vorlent::engine::SendFlow sendFlow(
      *app.store, executor,
      [&transport](vorlent::transport::SendRequestOptions request,
                   vorlent::engine::ReplyCallback done) {
        return transport.send(std::move(request), std::move(done));
      },
      [&storeBridge](const std::string& level, const std::string& message,
                     std::optional<int> durationSeconds) {
        storeBridge.notify(level, message, durationSeconds);
      },
      {vorlent::transport::Profile::Desktop, {}, {}});
  vorlent::bridge::SendFlowCommands sendFlowCommands(sendFlow);
  sendFlowCommands.registerCommands(commands);
  vorlent::bridge::RunnerCommands runnerCommands(
      *app.store, executor,
      [&transport](vorlent::transport::SendRequestOptions request,
                   vorlent::engine::ReplyCallback done) {
        return transport.send(std::move(request), std::move(done));
      },
      events);
  runnerCommands.registerCommands(commands);
  vorlent::bridge::CurlCommands curlCommands(*app.store);
  curlCommands.registerCommands(commands);
  vorlent::bridge::SpecCommands specCommands(*app.store, executor, transport, *dataDir);
  specCommands.registerCommands(commands);
  vorlent::bridge::HistoryCommands historyCommands(*app.store);
  historyCommands.registerCommands(commands);
  vorlent::bridge::CompareCommands compareCommands(*app.store);
  compareCommands.registerCommands(commands);
  vorlent::bridge::registerImportCommands(commands);
  vorlent::bridge::LibraryCommands libraryCommands(*app.store);
  libraryCommands.registerCommands(commands);
  vorlent::bridge::ExamplesCommands examplesCommands(
      *app.store, vorlent::bridge::exampleBaseUrlsFromEnvironment());
  examplesCommands.registerCommands(commands);
  vorlent::bridge::ExchangeCommands exchangeCommands(*app.store, executor, transport);
  exchangeCommands.registerCommands(commands);
  vorlent::workspace::WorkspaceSync workspaceSync(*app.store, *app.changes, executor);
  app.store->use(workspaceSync.autosaveTrigger());
  vorlent::bridge::WorkspaceCommands workspaceCommands(workspaceSync);
  workspaceCommands.registerCommands(commands);
  vorlent::bridge::DataCommands dataCommands(*app.store, *dataDir, transport);
  dataCommands.registerCommands(commands);
  vorlent::store::Persistence persistence(
      *app.store,
      std::make_shared<vorlent::store::StoragePersistTarget>(
          std::make_shared<vorlent::platform::KeyValueStorage>(*dataDir)),
      executor, [&storeBridge](const std::string& level, const std::string& message) {
        std::fprintf(stderr, "vorlent: %s\n", message.c_str());
        storeBridge.notify(level, message);
      });
  persistence.writeInBackground();
  persistence.restore();
  // Values of secret-typed variables stay out of the persisted state: in the desktop keyring
  // when one answers, else in an owner-only file beside the store.
  std::unique_ptr<vorlent::secrets::SecretVault> secretVault;
  if (auto keyring = vorlent::app::openKeyringVault(); keyring) {
    secretVault = std::move(*keyring);
  } else {
    secretVault = std::make_unique<vorlent::secrets::FileSecretVault>(*dataDir);
  }
  // Takes the vault by reference, so `secretVault` must be settled first and stay in place.
  // Hydration sits between restore() and markRestoreComplete(): the saved state has to be there
  // before secrets are filled into it, and the restore counts as complete only after both.
  vorlent::engine::SecretSync secretSync(
      *app.store, *secretVault,
      [&storeBridge](const std::string& level, const std::string& message) {
        std::fprintf(stderr, "vorlent: %s\n", message.c_str());
        storeBridge.notify(level, message);
      });
  (void)secretSync.hydrate();
  persistence.markRestoreComplete();

  // Filled from inside the lambda, hence the optional around the Result. It separates three
  // failures: the run could not be started, it left no result, or it left a Result holding an
  // error.
  std::optional<vorlent::Result<vorlent::config::HostConfig>> config;
  // The lambda writes to `config` by reference and the lines below read it straight away, so the
  // work must be finished when runOnLargeStack returns.
  const auto started =
      vorlent::config::runOnLargeStack([&] { config = vorlent::config::buildHostConfig(); });
  if (!started) {
    std::fprintf(stderr, "%s\n", started.message().c_str());
    std::abort();
  }
  // The order matters: the optional is tested before the Result inside it is read. Past this point
  // config->value() holds a configuration for either shell.
  if (!config || !*config) {
    std::fprintf(stderr, "failed to create the generated configuration: %s\n",
                 config ? (*config).message().c_str() : "no result");
    return kConfigFailureStatus;
  }

  if (options.mode == Mode::Serve) {
    // The dialogs open on the screen of the machine the host runs on, which is the user's: the
    // page is only ever served to this machine.
    if (hasDisplay() && gtk_init_check(nullptr, nullptr)) {
      // There is no host window in this mode, so the dialogs get a null parent. gtk_init_check
      // reports an unreachable display by returning false, where gtk_init would end the process,
      // and the refusing commands then take over.
      vorlent::dialogs::registerGtkDialogCommands(commands, [] { return nullptr; });
    } else {
      vorlent::dialogs::registerUnavailableDialogCommands(
          commands, "File dialogs are not available here; use the browser's file picker");
    }
  }
  // Blocks for the life of the window or server. Its status is kept while the saves below run and
  // is returned at the end.
  const int status =
      options.mode == Mode::Serve
          ? runServe(commands, config->value(), options, events, *dataDir)
          : vorlent::desktop::runDesktop(
                commands, config->value(),
                {options.selfTest, options.screenshotPath, options.selfTestSendUrl}, events);
  // A save still waiting for its timer reaches the linked folder before the program ends.
  if (workspaceSync.savePending()) (void)workspaceSync.saveNow();
  // Comes after the workspace save, so a store change made by that save can still be written. A
  // failed flush is reported on stderr but leaves the exit status as the shell gave it.
  if (auto flushed = persistence.flush(); !flushed) {
    std::fprintf(stderr, "vorlent: Failed to flush persist on close: %s\n",
                 flushed.message().c_str());
  }
  return status;
}
