/*
 * Exercises the commands that back up, clear, restore and describe the stored data, and the
 * network checks. The fixture joins a real store, a temporary data folder and a transport to a
 * command table; tests fill the store with seed, send commands through call and compare the
 * store's state before and after. The diagnostics are tested twice: judgeDiagnostic alone on
 * prepared replies, then the whole command against a local HTTP server.
 */
#include "bridge/data_commands.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/temp_dir.h"
#include "store/app_store.h"
#include "store/data_backup.h"
#include "transport/server_thread.h"

namespace vorlent::bridge {
namespace {

// A text that occurs nowhere else, so finding it in a file can only mean that the secret was
// written there.
constexpr const char* kSecretValue = "s3cr3t-value-never-in-a-file";

// Only the id varies. With no response the entry counts towards the history without needing a
// body.
Json historyEntry(const std::string& id) {
  return Json{{"id", id},
              {"timestamp", 1},
              {"request", {{"method", "GET"}, {"url", "https://api.test/" + id}}},
              {"response", nullptr},
              {"bodySize", 0},
              {"duration", 1},
              {"status", 200}};
}

// A file that cannot be opened gives an empty text, so a wrong path shows up in the caller's next
// check instead of here.
std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

class DataCommandsTest : public ::testing::Test {
 protected:
  DataCommandsTest() : commands(*app.store, dir.path(), transport) {
    commands.registerCommands(table);
  }

  // A failed assertion leaves only this helper and the calling test goes on, so the action's type
  // is printed to show which step of the setup was refused.
  void dispatch(const std::string& type, Json payload) {
    ASSERT_TRUE(app.store->dispatch(store::Action(type, std::move(payload)))) << type;
  }

  // A collection with a request inside a folder and one at the top, an environment holding a
  // secret, two history entries and a cached body.
  void seed() {
    dispatch("collection/addCollection", Json{{"name", "Shop"}});
    // The collection was added by name alone, so its id has to be read back from the state. The
    // conversion copies the text out of the temporary JSON.
    const std::string id = state("collection")["collections"][0]["id"];
    dispatch("collection/addFolder", Json{{"collectionId", id}, {"name", "Orders"}});
    // The folder is the only item at this point, so it is at index 0; adding a request first would
    // change that.
    const std::string folder = state("collection")["collections"][0]["items"][0]["id"];
    const Json request{{"method", "GET"}, {"url", "https://shop.test/orders"}};
    dispatch("collection/addRequest", Json{{"collectionId", id},
                                           {"name", "List"},
                                           {"request", request},
                                           {"parentFolderId", folder}});
    // Without a parentFolderId the request lands at the top level. Counts that look only there
    // would report one request instead of two.
    dispatch("collection/addRequest",
             Json{{"collectionId", id}, {"name", "Ping"}, {"request", request}});
    // The fixed id makes the secret's name in a backup predictable: env-1:apiKey.
    dispatch("environment/addEnvironment", Json{{"name", "Staging"}, {"id", "env-1"}});
    dispatch("environment/addTypedVariable", Json{{"environmentId", "env-1"},
                                                  {"key", "apiKey"},
                                                  {"value", kSecretValue},
                                                  {"type", "secret"}});
    dispatch("history/addHistoryEntry", historyEntry("h1"));
    dispatch("history/addHistoryEntry", historyEntry("h2"));
    // Gives the cache something to lose; without it the later checks for an empty cacheOrder would
    // pass even if clearing skipped the cache.
    dispatch("responseBodyCache/cacheBody", Json{{"entryId", "h1"}, {"body", "{}"}});
  }

  // Returns a separate copy, so a value taken before a command still shows the old state
  // afterwards. The key must name an existing slice, as the result of find is used directly.
  Json state(const std::string& key) { return app.store->find(key)->toJson(); }

  // Makes a command that replies through a callback look synchronous. The callback shares
  // ownership of the promise, because after a timeout this function returns while a late reply may
  // still come, and that reply needs a live promise to write to.
  Result<Json> call(const std::string& name, const Json& args = Json::object()) {
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto future = promise->get_future();
    table.dispatch(name, args,
                   [promise](Result<Json> reply) { promise->set_value(std::move(reply)); });
    // Turns a lost reply into a failed result after 20 seconds instead of blocking the test run.
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      return Result<Json>::failure("no reply");
    }
    return future.get();
  }

  // The order of these members matters: `commands` is built from the folder, the store and the
  // transport, so they come first, and being destroyed in reverse order they also outlive it.
  platform::testing::TempDir dir;
  store::AppStore app = store::createAppStore();
  transport::Transport transport;
  DataCommands commands;
  CommandTable table;
};

// Backup, clear everything, restore: the same collections, environments and history come back,
// the file never held the secret's value, and what the clear and the restore replaced is kept
// in files that are themselves backups.
TEST_F(DataCommandsTest, BackupClearRestoreRoundTrip) {
  seed();
  // Copies taken before the clear; the restored state is compared with them at the end.
  const Json collections = state("collection")["collections"];
  const Json environments = state("environment")["environments"];
  const Json history = state("history")["entries"];

  auto backup = call("data_backup");
  ASSERT_TRUE(backup) << backup.message();
  const std::string text = (*backup)["contents"];
  EXPECT_EQ(text.find(kSecretValue), std::string::npos);
  // The backup still names the secret, so a reader can tell which value has to be entered again.
  EXPECT_NE(text.find("env-1:apiKey"), std::string::npos);

  auto cleared = call("data_clear", {{"scope", "all"}});
  ASSERT_TRUE(cleared) << cleared.message();
  EXPECT_TRUE(state("collection")["collections"].empty());
  EXPECT_TRUE(state("history")["entries"].empty());
  EXPECT_TRUE(state("responseBodyCache")["cacheOrder"].empty());
  // Clearing everything also drops the secret values held in memory.
  EXPECT_TRUE(state("secretRuntime")["secrets"].empty());
  const std::string keptByClear = (*cleared)["keptAt"];
  // The kept file lies directly in the data folder.
  EXPECT_EQ(std::filesystem::path(keptByClear).parent_path(), dir.path());
  // Reading the kept file with the backup reader shows that a clear can be undone by an ordinary
  // restore.
  auto keptBackup = store::readBackup(readText(keptByClear));
  ASSERT_TRUE(keptBackup) << keptBackup.message();
  EXPECT_EQ(keptBackup->counts.collections, 1u);
  EXPECT_EQ(readText(keptByClear).find(kSecretValue), std::string::npos);

  auto summary = call("data_check_backup", {{"text", text}});
  ASSERT_TRUE(summary) << summary.message();
  // The two requests are the one inside the folder and the one at the top, so the count goes
  // through nested items.
  EXPECT_EQ(
      (*summary)["counts"],
      (Json{{"collections", 1}, {"requests", 2}, {"environments", 1}, {"historyEntries", 2}}));
  EXPECT_EQ((*summary)["secretKeys"], 1);
  EXPECT_EQ(state("collection")["collections"].size(), 0u) << "checking changes nothing";

  auto restored = call("data_restore", {{"text", text}});
  ASSERT_TRUE(restored) << restored.message();
  EXPECT_EQ(state("collection")["collections"], collections);
  EXPECT_EQ(state("environment")["environments"], environments);
  EXPECT_EQ(state("history")["entries"], history);
  // Restoring keeps what it replaced as well, even here, where the clear had left the collections
  // and the history empty.
  EXPECT_TRUE(std::filesystem::exists(std::string((*restored)["keptAt"])));
}

// The history goes with its cached bodies; everything else stays.
TEST_F(DataCommandsTest, ClearingHistoryKeepsCollectionsAndEnvironments) {
  seed();
  const Json collections = state("collection")["collections"];
  auto cleared = call("data_clear", {{"scope", "history"}});
  ASSERT_TRUE(cleared) << cleared.message();
  EXPECT_TRUE(state("history")["entries"].empty());
  EXPECT_TRUE(state("responseBodyCache")["cacheOrder"].empty());
  EXPECT_EQ(state("collection")["collections"], collections);
  EXPECT_EQ(state("environment")["environments"].size(), 1u);
  // The environments stay, so the values of their secrets have to stay with them.
  EXPECT_FALSE(state("secretRuntime")["secrets"].empty());
}

// A file that is not a backup, or a backup with a damaged part, is refused whole: the state
// stays as it was and nothing is kept aside.
TEST_F(DataCommandsTest, RefusesFilesThatAreNotRestorableBackups) {
  seed();
  const Json before = state("collection");
  struct Case {
    const char* label;
    std::string text;
    const char* message;
  };
  // Each text gets one step further than the one before: it parses as JSON, then carries the
  // format mark, then a known version, then a state, and the last fails only on the type of one
  // slice. This way each message is reached by its own case.
  const Case cases[] = {
      {"not JSON", "collections: 1", "This file is not a Vorlent backup: it is not JSON"},
      {"another JSON file", R"({"info": {"name": "x"}, "item": []})",
       "This file is not a Vorlent backup"},
      {"a later format", R"({"format": "vorlent-backup", "version": 2, "state": {}})",
       "This backup was written by another version of Vorlent"},
      {"no state", R"({"format": "vorlent-backup", "version": 1})", "This backup holds no data"},
      {"a slice that is not an object",
       R"({"format": "vorlent-backup", "version": 1, "state": {"collection": []}})",
       "The collection data in this backup is damaged"},
  };
  for (const auto& c : cases) {
    auto checked = call("data_check_backup", {{"text", c.text}});
    ASSERT_FALSE(checked) << c.label;
    EXPECT_EQ(checked.message(), c.message) << c.label;
    // Restore is given the same text without relying on the check before it, so it has to refuse
    // by itself.
    auto restored = call("data_restore", {{"text", c.text}});
    ASSERT_FALSE(restored) << c.label;
    // Compared after every case, so the label names the text that changed something.
    EXPECT_EQ(state("collection"), before) << c.label;
  }
  // A refused restore must fail before it sets the old state aside; any entry in the folder means
  // that it wrote too early.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ADD_FAILURE() << "kept aside although nothing was replaced: " << entry.path();
  }
}

TEST_F(DataCommandsTest, OverviewNamesTheFolderItsSizeAndWhatItHolds) {
  seed();
  std::filesystem::create_directories(dir.path() / "storage");
  // 1000 bytes in a subfolder and 24 beside it make the 1024 expected below, so the size must
  // include nested files.
  platform::testing::writeBytes(dir.path() / "storage" / "persist_root", std::string(1000, 'x'));
  platform::testing::writeBytes(dir.path() / "secrets.json", std::string(24, 'y'));
  auto overview = call("data_overview");
  ASSERT_TRUE(overview) << overview.message();
  EXPECT_EQ((*overview)["location"], dir.path().string());
  EXPECT_EQ((*overview)["bytes"], 1024);
  // The files hold only filler, so these counts have to come from the store.
  EXPECT_EQ((*overview)["counts"]["requests"], 2);
  EXPECT_EQ((*overview)["counts"]["historyEntries"], 2);
}

// Builds a reply with just the status and body; everything else in the record keeps its default.
model::ResponseRecord reply(std::int64_t status, std::string body) {
  model::ResponseRecord record;
  record.metadata.status = status;
  record.body = std::move(body);
  return record;
}

// How each check reads its reply; a transport failure arrives as a status-0 reply whose body
// names the error.
TEST(JudgeDiagnosticTest, ReadsRepliesAsTheChecksDescribe) {
  const std::string refused = R"({"error": "Connection refused", "hint": "Is it running?"})";
  const std::string badCertificate = R"({"error": "SSL certificate problem: self-signed"})";
  struct Case {
    const char* test;
    model::ResponseRecord reply;
    const char* status;
    const char* message;
    const char* details;  // "" when none
  };
  // The same status can be read differently: for tls a 301 passes and a 500 fails, and a status of
  // 0 gives its own message when the error speaks of a certificate. Header names are matched and
  // listed in lowercase, so "User-Agent" appears as user-agent.
  const Case cases[] = {
      {"connectivity", reply(200, "{}"), "pass", "Connected successfully", ""},
      {"connectivity", reply(503, ""), "fail", "HTTP 503", ""},
      {"connectivity", reply(0, refused), "fail", "HTTP Connection refused", ""},
      {"tls", reply(301, ""), "pass", "TLS handshake successful", ""},
      {"tls", reply(500, ""), "fail", "Connection failed", ""},
      {"tls", reply(0, badCertificate), "fail", "Certificate verification failed",
       "Your network may be using SSL inspection. Check if your corporate CA is installed."},
      {"tls", reply(0, refused), "fail", "Connection refused", ""},
      {"headers", reply(200, R"({"headers": {"Host": "x", "User-Agent": "Vorlent/1.0"}})"), "pass",
       "No browser headers detected", "Headers sent: host, user-agent"},
      {"headers", reply(200, R"({"headers": {"Origin": "x", "Sec-Fetch-Mode": "cors"}})"), "fail",
       "Browser headers found: origin, sec-fetch-mode",
       "These headers may cause OAuth/enterprise APIs to require PKCE or reject requests."},
      {"headers", reply(404, ""), "fail", "Could not verify headers", ""},
      // The echo service's own `origin` member is the caller's address, not a header.
      {"oauth", reply(200, R"({"origin": "1.2.3.4", "headers": {"Host": "x"}})"), "pass",
       "OAuth-style requests will work",
       "No Origin header was sent, so enterprise OAuth providers should work."},
      {"oauth", reply(200, R"({"headers": {"Origin": "https://evil.test"}})"), "fail",
       "Origin header detected", "OAuth providers may require PKCE or reject the request."},
      {"oauth", reply(401, ""), "fail", "Request failed", ""},
      {"oauth", reply(0, refused), "fail", "Connection refused", ""},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(c.test) + " " + std::to_string(c.reply.metadata.status);
    auto judged = judgeDiagnostic(c.test, c.reply);
    ASSERT_TRUE(judged) << label;
    EXPECT_EQ((*judged)["status"], c.status) << label;
    EXPECT_EQ((*judged)["message"], c.message) << label;
    // The key is absent when there are no details; the fallback turns that into the "" used in the
    // table.
    EXPECT_EQ(judged->value("details", ""), c.details) << label;
  }
  // An unknown check name is an error, not a check that failed.
  EXPECT_FALSE(judgeDiagnostic("ping", reply(200, "")));
}

// All four checks pass against an echo service that sees what the transport really sends.
TEST(NetworkDiagnosticTest, AllChecksPassThroughTheTransportAgainstAnEchoService) {
  httplib::Server server;
  // Sends back the headers it received, which lets the checks see what really went over the wire.
  auto echo = [](const httplib::Request& request, httplib::Response& response) {
    Json headers = Json::object();
    for (const auto& [name, value] : request.headers) headers[name] = value;
    // True for anything but a POST. A POST needs the exact form body and an Authorization header
    // that starts with "Basic "; otherwise the answer is 400 and the check that sent it fails.
    const bool formPost = request.method != "POST" ||
                          (request.body == "grant_type=client_credentials" &&
                           request.get_header_value("Authorization").rfind("Basic ", 0) == 0);
    response.status = formPost ? 200 : 400;
    response.set_content(Json{{"headers", headers}, {"origin", "127.0.0.1"}}.dump(),
                         "application/json");
  };
  server.Get("/get", echo);
  server.Get("/headers", echo);
  server.Post("/post", echo);
  // The redirect leads to a path this server does not serve, so following it would end in a 404.
  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/elsewhere");
  });
  std::thread thread;
  const int port = transport::testing::startServerThread(server, thread);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  platform::testing::TempDir dir;
  store::AppStore app = store::createAppStore();
  transport::Transport transport;
  // Points the checks at the local server; the second address, with its slash, is the redirecting
  // root. Both are plain http, so no real TLS handshake takes place and the tls check is tested
  // only on how it reads the reply.
  DataCommands commands(*app.store, dir.path(), transport, {base, base + "/"});
  CommandTable table;
  commands.registerCommands(table);
  for (const char* test : {"connectivity", "tls", "headers", "oauth"}) {
    // A promise can be fulfilled only once, so each check gets its own.
    std::promise<Result<Json>> promise;
    auto future = promise.get_future();
    table.dispatch("network_diagnostic", Json{{"test", test}},
                   [&promise](Result<Json> answer) { promise.set_value(std::move(answer)); });
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready) << test;
    auto result = future.get();
    ASSERT_TRUE(result) << test << ": " << result.message();
    EXPECT_EQ((*result)["status"], "pass") << test << ": " << result->dump();
  }
  // Stopping comes first: the thread ends only when the server stops listening, and join would
  // otherwise wait forever.
  server.stop();
  thread.join();
}

}  // namespace
}  // namespace vorlent::bridge
