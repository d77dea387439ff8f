/*
 * Registers the commands that report on, back up, restore and clear the stored data, and the one
 * that runs a network check. Restoring, and clearing everything, first write the current data to a
 * file in the data folder and stop if that fails. A network check is built by diagnosticRequest,
 * sent through the transport and judged by judgeDiagnostic when the reply arrives. Those two
 * functions share one set of test names and must be changed together.
 */
#include "bridge/data_commands.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <system_error>
#include <utility>

#include "platform/base64.h"
#include "platform/file_commands.h"
#include "platform/iso_time.h"
#include "store/data_backup.h"

namespace vorlent::bridge {
namespace {

// Written in lower case because they are compared with names that echoedHeaderNames has
// lower-cased.
constexpr std::array<const char*, 7> kBrowserHeaders = {
    "origin",         "referer",        "sec-fetch-dest", "sec-fetch-mode",
    "sec-fetch-site", "sec-fetch-user", "sec-ch-ua"};

Json countsJson(const store::DataCounts& counts) {
  return Json{{"collections", counts.collections},
              {"requests", counts.requests},
              {"environments", counts.environments},
              {"historyEntries", counts.historyEntries}};
}

std::string lowered(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // plain char can give for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The transport's failure text (a status-0 reply carries it as `error`), if the reply is one.
std::optional<std::string> failureText(const model::ResponseRecord& reply) {
  if (reply.metadata.status != 0) return std::nullopt;
  // With exceptions turned off, text that is not JSON parses to a discarded value. That is not an
  // object, so the generic "Error" below is returned.
  Json body = Json::parse(reply.body, nullptr, false);
  if (body.is_object() && body.contains("error") && body["error"].is_string()) {
    return body["error"].get<std::string>();
  }
  return std::string("Error");
}

// The lower-cased names of the headers an echo service says it received.
std::vector<std::string> echoedHeaderNames(const model::ResponseRecord& reply) {
  std::vector<std::string> names;
  Json body = Json::parse(reply.body, nullptr, false);
  // Tested from the outside in, so that `headers` is looked up only in an object and items() walks
  // only an object.
  if (!body.is_object() || !body.contains("headers") || !body["headers"].is_object()) return names;
  for (const auto& [name, value] : body["headers"].items()) names.push_back(lowered(name));
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

Json result(const char* name, bool pass, std::string message, std::string details = {}) {
  Json out{{"name", name}, {"status", pass ? "pass" : "fail"}, {"message", std::move(message)}};
  // The `details` key is present only when there is something to say.
  if (!details.empty()) out["details"] = std::move(details);
  return out;
}

Json judgeConnectivity(const model::ResponseRecord& reply) {
  constexpr const char* name = "Network Connectivity";
  // A status of 0 means no HTTP answer came at all, so it is handled before the status is
  // compared. The other checks begin the same way.
  if (auto failure = failureText(reply)) return result(name, false, "HTTP " + *failure);
  if (reply.metadata.status == 200) return result(name, true, "Connected successfully");
  return result(name, false, "HTTP " + std::to_string(reply.metadata.status));
}

Json judgeTls(const model::ResponseRecord& reply) {
  constexpr const char* name = "SSL/TLS Certificate";
  if (auto failure = failureText(reply)) {
    // Lower-cased so that "SSL" and "Certificate" match the words searched for. Any other failure
    // is passed on below with its own text and case.
    const std::string text = lowered(*failure);
    if (text.find("certificate") != std::string::npos || text.find("ssl") != std::string::npos ||
        text.find("tls") != std::string::npos) {
      return result(name, false, "Certificate verification failed",
                    "Your network may be using SSL inspection. Check if your corporate CA is "
                    "installed.");
    }
    return result(name, false, *failure);
  }
  const auto status = reply.metadata.status;
  // Redirects are not followed, so a 301 arrives here as it is and passes, because an answer came
  // over TLS. A 404 falls outside the range and fails.
  if (status >= 200 && status < 400) return result(name, true, "TLS handshake successful");
  return result(name, false, "Connection failed");
}

Json judgeHeaders(const model::ResponseRecord& reply) {
  constexpr const char* name = "Browser Headers Check";
  if (auto failure = failureText(reply)) return result(name, false, *failure);
  if (reply.metadata.status != 200) return result(name, false, "Could not verify headers");
  const auto names = echoedHeaderNames(reply);
  std::vector<std::string> found;
  for (const char* browser : kBrowserHeaders) {
    // The whole name must match: "sec-ch-ua" is found, "sec-ch-ua-mobile" is not. Matches are
    // listed in the order of the table, not of the reply.
    if (std::find(names.begin(), names.end(), browser) != names.end()) found.emplace_back(browser);
  }
  if (!found.empty()) {
    return result(name, false, "Browser headers found: " + joined(found),
                  "These headers may cause OAuth/enterprise APIs to require PKCE or reject "
                  "requests.");
  }
  return result(name, true, "No browser headers detected", "Headers sent: " + joined(names));
}

Json judgeOauth(const model::ResponseRecord& reply) {
  constexpr const char* name = "OAuth Compatibility";
  if (auto failure = failureText(reply)) return result(name, false, *failure);
  if (reply.metadata.status != 200) return result(name, false, "Request failed");
  const auto names = echoedHeaderNames(reply);
  // Looks for `origin` alone; the other browser headers are left to judgeHeaders.
  if (std::find(names.begin(), names.end(), "origin") != names.end()) {
    return result(name, false, "Origin header detected",
                  "OAuth providers may require PKCE or reject the request.");
  }
  return result(name, true, "OAuth-style requests will work",
                "No Origin header was sent, so enterprise OAuth providers should work.");
}

// Builds the request for a named check, or gives nullopt for an unknown name, which is how the
// command finds out that the name is wrong.
std::optional<transport::SendRequestOptions> diagnosticRequest(
    const std::string& test, const DataCommands::DiagnosticTargets& targets) {
  transport::SendRequestOptions request;
  // Each check looks at the first answer it gets, as a browser-free client would see it.
  request.followRedirects = false;
  request.timeoutMs = 15000;
  if (test == "connectivity") {
    request.url = targets.echoBase + "/get";
  } else if (test == "tls") {
    request.url = targets.secureSite;
  } else if (test == "headers") {
    request.url = targets.echoBase + "/headers";
    request.headers.push_back({"User-Agent", "Vorlent/1.0"});
  } else if (test == "oauth") {
    request.method = "POST";
    request.url = targets.echoBase + "/post";
    request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    // A made-up client: the check is about what the request looks like, not about signing in.
    request.headers.push_back(
        {"Authorization", "Basic " + platform::base64Encode("diagnostic-client:not-a-secret")});
    request.body = "grant_type=client_credentials";
  } else {
    return std::nullopt;
  }
  return request;
}

}  // namespace

// Needs a branch for each name diagnosticRequest accepts, since the command uses the result
// without testing it.
std::optional<Json> judgeDiagnostic(const std::string& test, const model::ResponseRecord& reply) {
  if (test == "connectivity") return judgeConnectivity(reply);
  if (test == "tls") return judgeTls(reply);
  if (test == "headers") return judgeHeaders(reply);
  if (test == "oauth") return judgeOauth(reply);
  return std::nullopt;
}

// Adds up the regular files at all depths. A folder that cannot be opened gives 0, and an error
// while walking ends the loop with the total reached so far.
std::uintmax_t folderBytes(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::uintmax_t total = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Kept apart from ec so that one unreadable or just deleted file is skipped and does not end
    // the walk.
    std::error_code statError;
    if (it->is_regular_file(statError)) {
      const auto size = it->file_size(statError);
      // On error file_size returns the largest uintmax_t, which must not be added to the total.
      if (!statError) total += size;
    }
  }
  return total;
}

DataCommands::DataCommands(store::Store& store, std::filesystem::path dataDir,
                           transport::Transport& transport, DiagnosticTargets targets)
    : store_(store),
      dataDir_(std::move(dataDir)),
      transport_(transport),
      targets_(std::move(targets)) {}

// Writes the data as it is now to a new file and returns its path. Callers must do this before
// they change anything and give up if it fails, as the error text says that nothing was changed.
Result<std::string> DataCommands::keepAside(const std::string& reason) {
  const std::string now = platform::formatIsoTime(std::chrono::system_clock::now());
  std::string stamp = now;
  // Colons are not allowed in Windows file names. A time part of 10:20:30.123 becomes
  // 10-20-30-123, while `now` keeps its form for the backup's contents.
  std::replace_if(
      stamp.begin(), stamp.end(), [](char c) { return c == ':' || c == '.'; }, '-');
  const auto path = dataDir_ / ("before-" + reason + "-" + stamp + ".json");
  if (Status written = platform::writeFile(path.string(), store::writeBackup(store_, now));
      !written) {
    return Result<std::string>::failure("The current data could not be kept aside (" +
                                        written.message() + "); nothing was changed");
  }
  return path.string();
}

void DataCommands::registerCommands(CommandTable& table) {
  table.add("data_overview", {}, [this](const Args&) {
    return Result<Json>(Json{{"location", dataDir_.string()},
                             {"bytes", folderBytes(dataDir_)},
                             {"counts", countsJson(store::countData(store_))}});
  });

  table.add("data_backup", {}, [this](const Args&) {
    const std::string now = platform::formatIsoTime(std::chrono::system_clock::now());
    // The first ten characters of an ISO time are its date, four digits for the year and two each
    // for month and day, with two hyphens. Nothing is written to disk here; the contents go back
    // to the caller.
    return Result<Json>(Json{{"fileName", "vorlent-backup-" + now.substr(0, 10) + ".json"},
                             {"contents", store::writeBackup(store_, now)},
                             {"contentType", "application/json"},
                             {"message", "Backup saved"}});
  });

  // Captures nothing, so it cannot reach the store: it only reads the text and describes it. Of
  // the secret keys just the number is reported.
  table.add("data_check_backup", {{"text", ArgType::Text}}, [](const Args& args) -> Result<Json> {
    auto backup = store::readBackup(args.text("text"));
    if (!backup) return Result<Json>(backup.error());
    return Result<Json>(Json{{"createdAt", backup->createdAt},
                             {"secretKeys", backup->secretKeys.size()},
                             {"counts", countsJson(backup->counts)}});
  });

  table.add("data_restore", {{"text", ArgType::Text}}, [this](const Args& args) -> Result<Json> {
    auto backup = store::readBackup(args.text("text"));
    if (!backup) return Result<Json>(backup.error());
    // The order matters. Text that cannot be read is refused before a file is written, and the
    // current data is on disk before the restore begins to replace it.
    auto kept = keepAside("restore");
    if (!kept) return Result<Json>(kept.error());
    if (Status restored = store::restoreBackup(store_, *backup); !restored) {
      return Result<Json>(restored.error());
    }
    return Result<Json>(Json{{"keptAt", *kept}});
  });

  table.add("data_clear", {{"scope", ArgType::Text}}, [this](const Args& args) -> Result<Json> {
    const std::string scope = args.text("scope");
    // This scope writes no copy first, so its answer is an empty object without `keptAt`.
    if (scope == "history") {
      if (Status cleared = store::clearHistory(store_); !cleared) {
        return Result<Json>(cleared.error());
      }
      return Result<Json>(Json::object());
    }
    // Refused before keepAside, so a mistyped scope neither leaves a file behind nor clears
    // anything.
    if (scope != "all") {
      return Result<Json>::failure(
          "invalid args `scope` for command `data_clear`: \"all\" or "
          "\"history\"");
    }
    auto kept = keepAside("clear");
    if (!kept) return Result<Json>(kept.error());
    if (Status cleared = store::clearAllData(store_); !cleared) {
      return Result<Json>(cleared.error());
    }
    return Result<Json>(Json{{"keptAt", *kept}});
  });

  table.addAsync(
      "network_diagnostic", {{"test", ArgType::Text}}, [this](const Args& args, Reply reply) {
        // Copied into a string because args is only a view of the caller's JSON, and the reply
        // callback needs the name later.
        const std::string test = args.text("test");
        auto request = diagnosticRequest(test, targets_);
        if (!request) {
          reply(Result<Json>::failure("Unknown network check: " + test));
          return;
        }
        transport_.send(std::move(*request),
                        [test, reply = std::move(reply)](model::ResponseRecord response) {
                          // The dereference relies on diagnosticRequest having turned away unknown
                          // names above.
                          reply(Result<Json>(*judgeDiagnostic(test, response)));
                        });
      });
}

}  // namespace vorlent::bridge
