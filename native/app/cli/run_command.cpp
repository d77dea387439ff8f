/*
 * Turns the words of a command line into one collection run and its reports. parseRunOptions fills
 * RunOptions; runCollectionCommand then reads the input into a single collection, gathers
 * variables and secrets, and hands an engine runner to the transport's thread while the calling
 * thread waits. When the runner delivers its summaries, the transport is shut down and the reports
 * are written from the calling thread. Two things cross threads, each under its own mutex: the
 * finished summaries and the transport pointer used by an interrupt. Values collected as sensitive
 * feed one scrubber that progress lines and reports share.
 */
#include "cli/run_command.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <system_error>
#include <unordered_map>

#include "cli/convert_command.h"
#include "cli/run_reports.h"
#include "cli/transport_executor.h"
#include "engine/collection_runner.h"
#include "platform/file_commands.h"
#include "secrets/classify.h"
#include "store/app_store.h"
#include "store/secret_runtime_slice.h"
#include "transport/transport.h"
#include "workspace/folder_reader.h"

namespace vorlent::app {
namespace {

namespace fs = std::filesystem;

// Also the exit status when a report cannot be written, not just for unusable arguments or input
// files.
constexpr int kBadInput = 2;
constexpr const char* kVariablePrefix = "VORLENT_VAR_";
// Shorter values are left in the reports: hiding every "1" would garble every number in them.
constexpr std::size_t kShortestScrubbed = 4;

// The whole text must be the number. from_chars stops at the first character it cannot use, so
// "5x" leaves ptr short of end and is refused; empty text and values beyond 64 bits come back as
// an error code. "-1" parses, but falls to the check against least.
Result<std::int64_t> parseCount(const std::string& flag, const std::string& text,
                                std::int64_t least) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < least) {
    return Result<std::int64_t>::failure(flag + " needs a whole number of at least " +
                                         std::to_string(least) + ", got '" + text + "'");
  }
  return value;
}

// Splits at commas and keeps the first mention of each name. For "cli,json" the pieces start at 0
// and 4, and start becomes 9, past the size of 8, which ends the loop. Because the loop also runs
// at start == size, "" and "cli," yield an empty piece and are refused, so a successful result has
// at least one reporter.
Result<std::vector<std::string>> parseReporters(const std::string& text) {
  static const std::set<std::string, std::less<>> known = {"cli", "json", "junit"};
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::string name = text.substr(start, comma - start);
    if (!known.contains(name)) {
      return Result<std::vector<std::string>>::failure(
          "--reporters takes cli, json and junit separated by commas, got '" + name + "'");
    }
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
    start = comma + 1;
  }
  return out;
}

// Binary mode keeps the bytes as they are on disk, with no line-ending translation on Windows.
Result<std::string> readText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Result<std::string>::failure("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Errors from the parser and the wrong-kind error carry the path, since a caller may be going
// through a whole folder of files.
Result<model::Collection> readCollectionFile(const fs::path& path) {
  auto text = readText(path.string());
  if (!text) return text.error();
  auto read = readImportFile(*text, path.stem().string());
  if (!read) {
    return Result<model::Collection>::failure(path.string() + ": " + read.message());
  }
  // An import can hold either a collection or an environment; get_if gives null for the latter,
  // which is then reported as bad input.
  auto* collection = std::get_if<model::Collection>(&*read);
  if (collection == nullptr) {
    return Result<model::Collection>::failure(path.string() + ": an environment, not a collection");
  }
  return std::move(*collection);
}

// Carries over the id, name and items and nothing else, so several collections can sit side by
// side as folders under one combined collection.
model::Folder asRunFolder(model::Collection collection) {
  model::Folder folder;
  folder.id = std::move(collection.id);
  folder.name = std::move(collection.name);
  folder.items = std::move(collection.items);
  return folder;
}

// A workspace folder runs each of its collections, in the workspace's order, as a folder of
// the run. Files the reader skipped are named, so a broken request file is not silently missed.
Result<model::Collection> readWorkspaceInput(const std::string& input, std::ostream& err) {
  workspace::ReadResult read = workspace::readWorkspace(input);
  if (!read.success) {
    return Result<model::Collection>::failure(input + ": " + read.error);
  }
  // Warnings go to the error stream, which keeps the standard output free for the run's own
  // report.
  for (const std::string& warning : read.warnings) {
    err << "vorlent run: warning: " << warning << "\n";
  }
  model::Collection combined;
  combined.id = "workspace";
  // A workspace without a name shows up in the reports under the path the user typed.
  combined.name = read.workspaceName.empty() ? input : read.workspaceName;
  for (model::Collection& collection : read.collections) {
    combined.items.emplace_back(asRunFolder(std::move(collection)));
  }
  // A readable workspace with nothing to run counts as bad input, so a CI job does not pass on an
  // empty run.
  if (combined.items.empty()) {
    return Result<model::Collection>::failure("no collection in the workspace " + input);
  }
  return combined;
}

// A folder runs every collection file in it, by file name, each as a folder of the run; a
// workspace folder runs its collections.
Result<model::Collection> readInput(const std::string& input, std::ostream& err) {
  std::error_code ec;
  // With an error code, is_directory answers false for a missing path instead of throwing. Such a
  // path goes on to readCollectionFile, whose "cannot read" message then reports it.
  if (!fs::is_directory(input, ec)) return readCollectionFile(input);
  if (workspace::hasWorkspaceFile(input)) return readWorkspaceInput(input, err);
  std::vector<fs::path> files;
  // Looks at the folder itself, not at its subfolders, and compares the extension exactly, so
  // "a.JSON" is passed over.
  for (const auto& entry : fs::directory_iterator(input, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") {
      files.push_back(entry.path());
    }
  }
  if (ec) return Result<model::Collection>::failure("cannot read the folder " + input);
  // Directory iteration has no defined order; sorting makes the run order the same on each
  // machine.
  std::sort(files.begin(), files.end());
  model::Collection combined;
  combined.id = "folder";
  // "tests/api" is named "api". "tests/api/" ends in a separator and so has an empty filename,
  // which is why the next line falls back to the input as typed.
  combined.name = fs::path(input).lexically_normal().filename().string();
  if (combined.name.empty()) combined.name = input;
  for (const auto& file : files) {
    auto collection = readCollectionFile(file);
    if (!collection) continue;  // other JSON files (environments, notes) may sit beside them
    combined.items.emplace_back(asRunFolder(std::move(collection).value()));
  }
  if (combined.items.empty()) {
    return Result<model::Collection>::failure("no collection file in the folder " + input);
  }
  return combined;
}

// What the run needs of its environment. Secret values are held apart from the variables, keyed by
// environment id and variable name, so the environment itself can be copied around without them.
struct LoadedEnvironment {
  std::optional<model::Environment> environment;
  engine::SecretValues secrets;
  std::vector<std::string> sensitive;     // every value that must not be written
  std::vector<std::string> withoutValue;  // secret-typed variables nobody gave a value
};

// Values are settled in three steps: the environment file, then values given from outside, then
// the app's secret store for secret variables that are still empty-handed. Failure is returned for
// an unusable environment file; a secret that stays without a value is merely listed in
// withoutValue.
Result<LoadedEnvironment> loadEnvironment(const RunOptions& options, const RunContext& context) {
  LoadedEnvironment out;
  if (options.environmentFile) {
    auto text = readText(*options.environmentFile);
    if (!text) return text.error();
    auto read = readImportFile(*text, fs::path(*options.environmentFile).stem().string());
    // A failed parse and a file holding a collection both leave this null, so they share one error
    // message.
    auto* imported = read ? std::get_if<io::ImportedEnvironment>(&*read) : nullptr;
    if (imported == nullptr) {
      return Result<LoadedEnvironment>::failure(*options.environmentFile +
                                                ": not an environment file");
    }
    out.environment = model::Environment{imported->id, imported->name, imported->variables, {}};
  }

  // Values from outside the file, the command line last so that it wins.
  std::vector<std::pair<std::string, std::string>> given;
  for (const auto& [name, value] : context.processEnvironment) {
    // The size check skips a variable whose name is the bare prefix, as it would give a variable
    // with an empty name.
    if (name.starts_with(kVariablePrefix) &&
        name.size() > std::string_view(kVariablePrefix).size()) {
      given.emplace_back(name.substr(std::string_view(kVariablePrefix).size()), value);
    }
  }
  given.insert(given.end(), options.variables.begin(), options.variables.end());
  // Given values need an environment to live in. Without a file, one is made up here, and its id
  // then serves as the first half of the secret keys below.
  if (!given.empty() && !out.environment) {
    out.environment = model::Environment{"command-line", "Command line", {}, {}};
  }
  // Entries are applied in order and a later one overwrites an earlier one. With
  // VORLENT_VAR_token=a and --env-var token=b and no such variable in the file, the first pass
  // creates a secret variable holding "a" and the second finds it and replaces the secret with
  // "b".
  for (const auto& [name, value] : given) {
    model::Environment& environment = *out.environment;
    // Recorded before the kind of variable is known, so a value that overrides a plain variable is
    // hidden in the reports as well. Overridden values stay in the list too.
    out.sensitive.push_back(value);
    auto* existing = environment.variables.find(name);
    if (existing == nullptr) {
      // A value handed in from outside the file is treated as a secret.
      model::setTypedVariable(environment.variables, name, "", "secret", "auto");
    } else if (auto* text = std::get_if<std::string>(existing)) {
      *text = value;
      // Plain variables now hold the value themselves; skipping the rest keeps them out of the
      // secrets map.
      continue;
    } else if (auto& typed = std::get<model::TypedVariable>(*existing); !typed.isSecret()) {
      typed.value = value;
      continue;
    }
    // Reached for a variable just created and for one the file already types as secret. The value
    // goes to the secrets map alone; the variable's own text is left untouched.
    out.secrets[store::secretKey(environment.id, name)] = value;
  }
  if (!out.environment) return out;

  // Secret-typed variables still without a value: the app's own store, when there is one.
  const model::Environment& environment = *out.environment;
  std::vector<std::string> missing;
  for (const auto& name : model::secretNames(environment.variables)) {
    if (!out.secrets.contains(store::secretKey(environment.id, name))) missing.push_back(name);
  }
  // The store is opened just when a secret is really missing, because opening it may involve the
  // desktop's keyring. An empty openSecrets means there is none.
  if (!missing.empty() && context.openSecrets) {
    // A store that cannot be opened or read does not end the run. Its names stay unresolved and
    // are listed in withoutValue below, which becomes a warning.
    if (auto vault = context.openSecrets(options.dataDir)) {
      if (auto stored = vault->loadAll(); stored) {
        for (const auto& name : missing) {
          const std::string key = store::secretKey(environment.id, name);
          if (const auto it = stored->find(key); it != stored->end()) {
            out.secrets[key] = it->second;
            // Stored secrets have to be hidden in the reports just like those given on the command
            // line.
            out.sensitive.push_back(it->second);
          }
        }
      }
    }
  }
  for (const auto& name : missing) {
    if (!out.secrets.contains(store::secretKey(environment.id, name))) {
      out.withoutValue.push_back(name);
    }
  }
  return out;
}

// Takes the values by copy because it filters and sorts them, then moves them into the returned
// function, which therefore depends on nothing in the caller. Matching is exact and by bytes. The
// order matters: with "abcd" and "abcd1234", hiding the shorter one first would leave
// "[secret]1234" behind.
Scrubber scrubberFor(std::vector<std::string> values) {
  // The limit counts bytes: "abc" is dropped from the list here, while "abcd" is kept.
  std::erase_if(values, [](const std::string& value) { return value.size() < kShortestScrubbed; });
  // The longest first, so a value that contains another is hidden whole.
  std::sort(values.begin(), values.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return [values = std::move(values)](const std::string& text) {
    std::string out = text;
    for (const auto& value : values) {
      for (std::size_t at = out.find(value); at != std::string::npos;
           at = out.find(value, at + 1)) {
        out.replace(at, value.size(), "[secret]");
      }
    }
    return out;
  };
}

// Reports a failure through its result instead of ending the run, so the caller can still write
// the other report.
bool writeReport(const std::string& path, const std::string& text, std::ostream& err) {
  if (auto written = platform::writeFile(path, text); !written) {
    err << "vorlent run: cannot write " << path << ": " << written.message() << "\n";
    return false;
  }
  return true;
}

}  // namespace

// The defaults quoted in this text repeat those of RunOptions and the names known to
// parseReporters; a change there has to be made here too.
const char* runUsageText() {
  return "Usage: vorlent run FILE|FOLDER [options]\n"
         "Runs every request of a collection (native or Postman file; a folder runs each\n"
         "collection file in it, a workspace folder each of its collections) and reports the\n"
         "results.\n"
         "\n"
         "  -e, --environment ENV_FILE   variables from a native, Postman or .env environment\n"
         "  --env-var NAME=VALUE         set a variable (repeatable; wins over the file)\n"
         "  -n, --iterations N           run the collection N times (default 1)\n"
         "  --delay MS                   wait MS milliseconds between requests\n"
         "  --bail                       stop at the first failed request\n"
         "  --parallel                   send requests at once (6 per host, 64 in all)\n"
         "  --timeout-request MS         time limit of each request (default 30000)\n"
         "  --insecure                   do not verify TLS certificates\n"
         "  --reporters LIST             cli, json, junit, comma-separated (default cli)\n"
         "  --reporter-json-export FILE  where the json report goes (vorlent-report.json)\n"
         "  --reporter-junit-export FILE where the junit report goes (vorlent-report.xml)\n"
         "  --folder NAME                run only the folder of that name\n"
         "  --data-dir DIR               the app's data directory, for its secret store\n"
         "\n"
         "Secret variables: on a desktop, values come from the app's secret store (the keyring,\n"
         "else secrets.json in the data directory), matched by the environment file's id.\n"
         "In CI, pass them with --env-var NAME=VALUE or as VORLENT_VAR_<NAME> environment\n"
         "variables; either wins over the store. Reports never contain a secret value, a\n"
         "request's headers or a response body.\n"
         "\n"
         "Exit status: 0 when every request succeeded, 1 when any failed, 2 for bad arguments\n"
         "or an unreadable file.\n";
}

// Goes through the words once and returns the first error it meets. Checks that depend on several
// options wait until the loop is over, so the order of the options does not matter for them.
Result<RunOptions> parseRunOptions(const std::vector<std::string>& args) {
  using Failure = Result<RunOptions>;
  RunOptions options;
  bool haveInput = false;
  bool reportersGiven = false;
  bool jsonPathGiven = false;
  bool junitPathGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the following word whatever it looks like and moves the loop's index past it. arg
    // still refers to the option itself, which is what the error messages need.
    auto value = [&]() -> Result<std::string> {
      if (i + 1 >= args.size()) return Result<std::string>::failure(arg + " needs a value");
      return args[++i];
    };
    auto number = [&](std::int64_t least) -> Result<std::int64_t> {
      auto text = value();
      if (!text) return text.error();
      return parseCount(arg, *text, least);
    };
    if (arg == "-e" || arg == "--environment") {
      auto path = value();
      if (!path) return path.error();
      options.environmentFile = *path;
    } else if (arg == "--env-var") {
      auto pair = value();
      if (!pair) return pair.error();
      const auto equals = pair->find('=');
      // The first equals sign splits the pair, so "A=b=c" sets A to "b=c" and "A=" sets it to
      // empty text. A pair starting with "=" has no name and is refused.
      if (equals == std::string::npos || equals == 0) {
        return Failure::failure("--env-var takes NAME=VALUE, got '" + *pair + "'");
      }
      options.variables.emplace_back(pair->substr(0, equals), pair->substr(equals + 1));
    } else if (arg == "-n" || arg == "--iterations") {
      auto count = number(1);
      if (!count) return count.error();
      // The cap also keeps the narrowing to int below within range.
      if (*count > 100000) return Failure::failure(arg + " takes at most 100000 iterations");
      options.iterations = static_cast<int>(*count);
    } else if (arg == "--delay") {
      auto ms = number(0);
      if (!ms) return ms.error();
      options.delayMs = *ms;
    } else if (arg == "--bail") {
      options.bail = true;
    } else if (arg == "--parallel") {
      options.parallel = true;
    } else if (arg == "--timeout-request") {
      auto ms = number(0);
      if (!ms) return ms.error();
      options.timeoutMs = *ms;
    } else if (arg == "--insecure") {
      options.insecure = true;
    } else if (arg == "--reporters") {
      auto list = value();
      if (!list) return list.error();
      auto reporters = parseReporters(*list);
      if (!reporters) return reporters.error();
      // Replaces the list, the default "cli" included, so "--reporters json" prints no table and
      // the last such option wins.
      options.reporters = std::move(reporters).value();
      reportersGiven = true;
    } else if (arg == "--reporter-json-export") {
      auto path = value();
      if (!path) return path.error();
      options.jsonExport = *path;
      jsonPathGiven = true;
    } else if (arg == "--reporter-junit-export") {
      auto path = value();
      if (!path) return path.error();
      options.junitExport = *path;
      junitPathGiven = true;
    } else if (arg == "--folder") {
      auto name = value();
      if (!name) return name.error();
      options.folder = *name;
    } else if (arg == "--data-dir") {
      auto dir = value();
      if (!dir) return dir.error();
      options.dataDir = *dir;
    } else if (!arg.starts_with("-") && !haveInput) {
      // The first word without a leading dash is the input. A second one falls through to the
      // unknown-argument error.
      options.input = arg;
      haveInput = true;
    } else {
      return Failure::failure("unknown argument '" + arg + "'");
    }
  }
  if (!haveInput) return Failure::failure("run needs a collection file or folder");
  // A pause between requests has no meaning when they are sent at once. "--delay 0" asks for no
  // pause and passes.
  if (options.parallel && options.delayMs > 0) {
    return Failure::failure("--parallel and --delay cannot be combined");
  }
  // Naming where a report goes asks for that report.
  const auto add = [&](const char* name) {
    if (std::find(options.reporters.begin(), options.reporters.end(), name) ==
        options.reporters.end()) {
      options.reporters.emplace_back(name);
    }
  };
  // Done after the loop so that a later --reporters cannot drop the report again. With just
  // --reporter-json-export given, the list becomes cli and json.
  if (jsonPathGiven) add("json");
  if (junitPathGiven) add("junit");
  (void)reportersGiven;
  return options;
}

// Input problems are reported and returned before a transport exists. The calling thread stays
// blocked for the length of the run, which is what allows the callbacks to refer to its local
// variables.
int runCollectionCommand(const RunOptions& options, std::ostream& out, std::ostream& err,
                         const RunContext& context) {
  auto collection = readInput(options.input, err);
  if (!collection) {
    err << "vorlent run: " << collection.message() << "\n";
    return kBadInput;
  }
  if (options.folder) {
    // The search covers the combined tree, in which the collections of a folder or workspace are
    // folders themselves. The pointer returned leads into that tree.
    const model::Folder* folder = engine::findFolderByName(collection->items, *options.folder);
    if (folder == nullptr) {
      err << "vorlent run: no folder named '" << *options.folder << "' in " << options.input
          << "\n";
      return kBadInput;
    }
    // Copied first, because assigning to the collection's items destroys the tree that folder
    // points into.
    std::vector<model::TreeItem> items = folder->items;
    collection->items = std::move(items);
  }
  auto loaded = loadEnvironment(options, context);
  if (!loaded) {
    err << "vorlent run: " << loaded.message() << "\n";
    return kBadInput;
  }
  // A missing secret is a warning, as the requests of this run may not need it.
  for (const auto& name : loaded->withoutValue) {
    err << "vorlent run: warning: the secret variable '" << name
        << "' has no value; pass --env-var " << name << "=... or set " << kVariablePrefix << name
        << "\n";
  }
  const Scrubber scrub = scrubberFor(loaded->sensitive);
  const auto has = [&](const char* name) {
    return std::find(options.reporters.begin(), options.reporters.end(), name) !=
           options.reporters.end();
  };

  engine::RunConfig config;
  config.collection = std::move(collection).value();
  config.environment = loaded->environment;
  // Moved out, which is fine here as the scrubber was built from the separate sensitive list.
  config.secrets = std::move(loaded->secrets);
  config.iterations = options.iterations;
  config.delayMs = options.delayMs;
  config.stopOnError = options.bail;
  config.runInParallel = options.parallel;
  config.requestTimeoutMs = options.timeoutMs;
  config.validateSsl = !options.insecure;
  // The run leaves nothing in the app's data: its reports are its record.
  config.recordHistory = false;
  // Of a response, the reports use the status and the size, so holding bodies for the whole run
  // would just cost memory.
  config.keepResponseBodies = false;

  // The stop handed out below may come from another thread at any time, the run over or not;
  // it reaches the transport only while there is one.
  struct StopTarget {
    std::mutex mutex;
    transport::Transport* transport = nullptr;
  };
  const auto stopTarget = std::make_shared<StopTarget>();
  config.cancellation = std::make_shared<engine::RunCancellation>();
  if (context.onInterrupt) {
    context.onInterrupt(
        [weak = std::weak_ptr<StopTarget>(stopTarget), cancellation = config.cancellation] {
          // The handler may outlive this call. It holds a weak pointer, so a late interrupt finds
          // nothing to lock and returns.
          const auto target = weak.lock();
          if (!target) return;
          // Held while posting, so the transport cannot be torn down between the null check and
          // the post. The cancel itself runs on the transport's thread, the one the runner works
          // on.
          const std::lock_guard lock(target->mutex);
          if (target->transport != nullptr) {
            target->transport->post([cancellation] { cancellation->cancel(); });
          }
        });
  }
  // Created outside the block below so that the store outlives the runner and the transport's
  // thread.
  auto app = store::createAppStore();
  std::optional<std::vector<engine::RunSummary>> summaries;
  {
    // Declared ahead of the transport, as its thread locks this mutex and signals the condition
    // from the completion callback.
    std::mutex finishedMutex;
    std::condition_variable finishedChanged;
    auto transport = std::make_unique<transport::Transport>(transport::TransportConfig{
        transport::Profile::Desktop, {}, {}, secrets::isCredentialHeader});
    {
      const std::lock_guard lock(stopTarget->mutex);
      stopTarget->transport = transport.get();
    }
    TransportExecutor executor(*transport);
    engine::CollectionRunner runner(
        *app.store, executor,
        [&transport](transport::SendRequestOptions request, engine::ReplyCallback done) {
          return transport->send(std::move(request), std::move(done));
        });
    // Progress lines belong to the cli report on a terminal; a redirected output gets the table
    // alone.
    const bool progress = context.terminal && has("cli");
    // Everything from here runs on the transport's thread until the run is done.
    transport->post([&] {
      runner.runCollection(
          config,
          [&](const engine::RunSummary& summary) {
            // Runs on the transport's thread. Writing to out from there does not clash with this
            // thread, which is waiting until the summaries arrive.
            if (progress && !summary.results.empty()) {
              out << progressLine(summary.results.back(), scrub) << "\n" << std::flush;
            }
          },
          [&](std::vector<engine::RunSummary> done) {
            const std::lock_guard lock(finishedMutex);
            summaries = std::move(done);
            finishedChanged.notify_one();
          });
    });
    {
      std::unique_lock lock(finishedMutex);
      // The predicate covers a run that finishes before the wait begins, as well as spurious
      // wake-ups.
      finishedChanged.wait(lock, [&] { return summaries.has_value(); });
    }
    {
      // Must come before the transport is destroyed. Taking the lock waits for a stop that is just
      // being posted, and later ones see null.
      const std::lock_guard lock(stopTarget->mutex);
      stopTarget->transport = nullptr;
    }
    // The thread is joined before the runner and the store it used go.
    transport.reset();
  }

  RunReport report;
  report.collectionName = config.collection.name;
  if (config.environment) report.environmentName = config.environment->name;
  report.iterationsAsked = options.iterations;
  // The wait above ended because the summaries were set, and the transport's thread is joined by
  // now, so no lock is needed.
  report.summaries = std::move(*summaries);
  // Looked up once per result: a walk of the collection for each made big runs quadratic.
  std::unordered_map<std::string, const std::string*> urls;
  // The map points into config.collection, which must stay unchanged while the reports are
  // written. If an id occurs twice, emplace keeps the first URL.
  for (const auto* saved : engine::runOrder(config.collection.items)) {
    urls.emplace(saved->id, &saved->request.url);
  }
  // Gives the URL as the collection holds it, and empty text for an id the map does not know.
  report.storedUrl = [&urls](const std::string& id) {
    const auto found = urls.find(id);
    return found == urls.end() ? std::string() : *found->second;
  };
  bool written = true;
  if (has("cli")) {
    // Separates the table from the progress lines above it.
    if (context.terminal) out << "\n";
    writeSummaryTable(report, scrub, out);
  }
  if (has("json"))
    written = writeReport(options.jsonExport, jsonReport(report, scrub), err) && written;
  if (has("junit")) {
    // The write stands left of &&, so an earlier failure does not stop this report from being
    // written.
    written = writeReport(options.junitExport, junitReport(report, scrub), err) && written;
  }
  // Comes before the look at the results: a run with failed requests and an unwritten report ends
  // with 2, not 1.
  if (!written) return kBadInput;
  // A skipped request counts against the run as well: nine passed and one skipped give 1.
  for (const auto& summary : report.summaries) {
    if (summary.failedRequests > 0 || summary.skippedRequests > 0) return 1;
  }
  return 0;
}

}  // namespace vorlent::app
