/*
 * Runs the collection runner in process against a local test server and checks its exit status,
 * console text and report files. The fixture writes collections and environments into a temporary
 * folder, parses the arguments as the command line would and passes a context through which tests
 * replace the terminal flag, the process environment, the secret store and the interrupt hook.
 * Most tests read the JSON report back and reduce it to name and status pairs, so one comparison
 * covers both results and order. Status 0 means every request passed, 1 that some failed or did
 * not run, and 2 that no run could start.
 */
#include "cli/run_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "io/native_formats.h"
#include "model/collection.h"
#include "platform/temp_dir.h"
#include "transport/test_server.h"
#include "workspace/folder_writer.h"

namespace vorlent::app {
namespace {

using Json = nlohmann::ordered_json;
using transport::testing::TestServer;

// Builds one request item as the native format nests it. The name doubles as the item's id, so
// names should differ within a collection. Entries of extra are written last and replace the
// defaults: a method of POST there wins over GET.
Json request(const std::string& name, const std::string& url, Json extra = Json::object()) {
  Json spec = Json{{"id", name + "-spec"}, {"method", "GET"}, {"url", url}};
  for (const auto& [key, value] : extra.items()) spec[key] = value;
  return Json{{"id", name}, {"name", name}, {"request", spec}};
}

std::string nativeCollection(const std::string& name, Json items) {
  // Going through the model and the application's own writer gives the tests files in the form the
  // application saves, rather than a hand-written likeness of it.
  const auto collection = Json{{"id", "c-" + name}, {"name", name}, {"items", std::move(items)}}
                              .get<model::Collection>();
  return io::nativeCollectionText(collection, std::chrono::system_clock::now());
}

// A vault that says what it was asked for.
class FakeVault : public secrets::SecretVault {
 public:
  explicit FakeVault(std::map<std::string, std::string> values) : values_(std::move(values)) {}
  // Hands back the fixed map whatever was asked. Its keys join an environment id and a variable
  // name, as in env-7:stored. Saving and removing below report success but change nothing.
  Result<std::map<std::string, std::string>> loadAll() override { return values_; }
  Status save(const std::string&, const std::string&) override { return okStatus(); }
  Status remove(const std::string&) override { return okStatus(); }
  [[nodiscard]] std::string describe() const override { return "fake"; }

 private:
  std::map<std::string, std::string> values_;
};

struct Outcome {
  // Both ways out of run() set this, so a -1 in a failure message would mean that no run took
  // place.
  int status = -1;
  std::string out;
  std::string err;
};

class RunCommandTest : public ::testing::Test {
 protected:
  // Writes a file below the temporary folder and returns its full path, ready to be used as an
  // argument. Parent folders are made first, so a name like suite/a.json works, and binary mode
  // keeps line endings as given.
  std::string file(const std::string& name, const std::string& text) {
    const auto path = dir_.path() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // A missing file reads as an empty string, not as an error, so a check that some text is absent
  // would also pass for a report that was not written.
  std::string read(const std::string& name) const {
    std::ifstream in(dir_.path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

  Outcome run(const std::vector<std::string>& args) {
    Outcome outcome;
    // Refused arguments end here with status 2, the same status the command gives when it cannot
    // load its input; the error text tells the two apart.
    auto options = parseRunOptions(args);
    if (!options) {
      outcome.status = 2;
      outcome.err = options.message();
      return outcome;
    }
    std::ostringstream out;
    std::ostringstream err;
    outcome.status = runCollectionCommand(*options, out, err, context_);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
  }

  // Adds the JSON export to the arguments and returns the parsed report, keeping status and
  // streams in last_ for the caller. Naming the export path is enough to get the report, so no
  // --reporters is needed.
  Json jsonReport(std::vector<std::string> args) {
    args.push_back("--reporter-json-export");
    args.push_back(path("report.json"));
    last_ = run(args);
    // Exceptions are off, so a missing or broken report gives a discarded value and the test can
    // still print the error text of the run.
    return Json::parse(read("report.json"), nullptr, false);
  }

  // Flattens the report in its own order, iteration by iteration. Two iterations over first and
  // second give four entries, with first coming round again as the third.
  static std::vector<std::string> statuses(const Json& report) {
    std::vector<std::string> out;
    for (const auto& runItem : report["runs"]) {
      for (const auto& result : runItem["results"]) {
        out.push_back(result["name"].get<std::string>() + ":" +
                      result["status"].get<std::string>());
      }
    }
    return out;
  }

  platform::testing::TempDir dir_;
  // The framework builds a new fixture for each test, so a hook or flag set here by one test does
  // not reach the next.
  RunContext context_;
  Outcome last_;
};

TEST(RunOptionsTest, ReadsEveryOptionAndRefusesBadOnes) {
  const auto options = parseRunOptions({"c.json",
                                        "-e",
                                        "env.json",
                                        "--env-var",
                                        "a=1=2",
                                        "--env-var",
                                        "b=",
                                        "-n",
                                        "3",
                                        "--delay",
                                        "20",
                                        "--bail",
                                        "--timeout-request",
                                        "500",
                                        "--insecure",
                                        "--reporters",
                                        "cli,junit",
                                        "--reporter-json-export",
                                        "r.json",
                                        "--folder",
                                        "Users",
                                        "--data-dir",
                                        "d"});
  ASSERT_TRUE(options) << options.message();
  EXPECT_EQ(options->input, "c.json");
  EXPECT_EQ(options->environmentFile, "env.json");
  // A variable is split at its first equals sign: a=1=2 gives the value 1=2, and b= gives an empty
  // value instead of an error.
  EXPECT_EQ(options->variables,
            (std::vector<std::pair<std::string, std::string>>{{"a", "1=2"}, {"b", ""}}));
  EXPECT_EQ(options->iterations, 3);
  EXPECT_EQ(options->delayMs, 20);
  EXPECT_TRUE(options->bail);
  EXPECT_EQ(options->timeoutMs, 500);
  EXPECT_TRUE(options->insecure);
  EXPECT_EQ(options->reporters, (std::vector<std::string>{"cli", "junit", "json"}))
      << "an export path asks for its report";
  EXPECT_EQ(options->jsonExport, "r.json");
  EXPECT_EQ(options->folder, "Users");
  EXPECT_EQ(options->dataDir, "d");

  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // The lower bounds differ: -n must be at least 1, while --delay may be 0. A flag that lacks its
  // value is reported as such, not as an unknown argument.
  const std::vector<Case> bad = {
      {{}, "run needs a collection file or folder"},
      {{"c.json", "-n", "0"}, "-n needs a whole number of at least 1, got '0'"},
      {{"c.json", "--delay", "-5"}, "--delay needs a whole number of at least 0, got '-5'"},
      {{"c.json", "--timeout-request", "soon"}, "--timeout-request needs a whole number"},
      {{"c.json", "--env-var", "novalue"}, "--env-var takes NAME=VALUE, got 'novalue'"},
      {{"c.json", "--reporters", "cli,html"}, "--reporters takes cli, json and junit"},
      {{"c.json", "--parallel", "--delay", "10"}, "--parallel and --delay cannot be combined"},
      {{"c.json", "--folder"}, "--folder needs a value"},
      {{"c.json", "other.json"}, "unknown argument 'other.json'"},
      {{"c.json", "--verbose"}, "unknown argument '--verbose'"},
  };
  for (const auto& c : bad) {
    const auto parsed = parseRunOptions(c.args);
    ASSERT_FALSE(parsed) << c.error;
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the expected text. That lets the table leave out the tail of longer messages.
    EXPECT_EQ(parsed.message().rfind(c.error, 0), 0U) << parsed.message();
  }
}

TEST_F(RunCommandTest, ExitStatusSaysWhetherEverythingPassed) {
  const auto& server = TestServer::get();
  const std::string good =
      file("good.json", nativeCollection("Good", Json::array({request("a", server.url("/echo"))})));
  const std::string bad = file(
      "bad.json", nativeCollection("Bad", Json::array({request("a", server.url("/echo")),
                                                       request("b", server.url("/status/404"))})));
  // A valid file of the wrong kind: used as the collection it must be refused by what it is, not
  // as unreadable.
  const std::string environment =
      file("dev.json", R"({"id": "env-1", "name": "Dev", "variables": {"x": "1"}})");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  // Only a failing request gives 1. The rest of the failures come before the first request and
  // give 2, so a script can tell a broken setup from a broken service. An empty error text matches
  // anything.
  const std::vector<Case> cases = {
      {"all pass", {good}, 0, ""},
      {"one fails", {bad}, 1, ""},
      {"missing file", {path("nothing.json")}, 2, "cannot read"},
      {"not a collection", {environment}, 2, "an environment, not a collection"},
      {"unreadable environment", {good, "-e", path("nothing.json")}, 2, "cannot read"},
      {"an environment file that is a collection",
       {good, "-e", good},
       2,
       "not an environment file"},
      {"unknown folder", {good, "--folder", "Nope"}, 2, "no folder named 'Nope'"},
      {"bad argument", {good, "-n", "x"}, 2, "-n needs a whole number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = run(c.args);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
  }
}

TEST_F(RunCommandTest, OptionsShapeTheRun) {
  const auto& server = TestServer::get();
  // One collection serves all the cases: first fails with a 500, second passes, slow takes 3000 ms
  // and tls presents a self-signed certificate. Because first is part of each case, the expected
  // status is 1 throughout and the list of results carries the difference.
  const std::string collection = file(
      "c.json",
      nativeCollection(
          "Shop", Json::array({Json{{"id", "f-1"},
                                    {"name", "Users"},
                                    {"items", Json::array({request("first", "{{base}}/status/500"),
                                                           request("second", "{{base}}/echo")})}},
                               request("slow", server.url("/slow") +
                                                   "?ms=3000&tag=" + TestServer::newTag()),
                               request("tls", server.tlsUrl("localhost", "/echo"))})));
  // The address without a path, so that {{base}}/echo expands to a full URL. The server's address
  // is known only at run time, so it is passed in as a variable.
  const std::string base = "base=" + server.url("");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> results;
  };
  // With --bail the 500 from first turns the other three into skipped entries instead of dropping
  // them. A limit of 200 ms cuts off the 3000 ms of slow, and tls changes from failed to success
  // only when --insecure is added.
  const std::vector<Case> cases = {
      {"--folder runs one folder",
       {collection, "--env-var", base, "--folder", "Users"},
       1,
       {"first:failed", "second:success"}},
      {"--bail skips the rest",
       {collection, "--env-var", base, "--bail"},
       1,
       {"first:failed", "second:skipped", "slow:skipped", "tls:skipped"}},
      {"-n repeats",
       {collection, "--env-var", base, "--folder", "Users", "-n", "2"},
       1,
       {"first:failed", "second:success", "first:failed", "second:success"}},
      {"--timeout-request and certificate checks",
       {collection, "--env-var", base, "--timeout-request", "200"},
       1,
       {"first:failed", "second:success", "slow:failed", "tls:failed"}},
      {"--insecure accepts the self-signed certificate",
       {collection, "--env-var", base, "--timeout-request", "200", "--insecure"},
       1,
       {"first:failed", "second:success", "slow:failed", "tls:success"}},
      {"--parallel runs them all",
       {collection, "--env-var", base, "--folder", "Users", "--parallel"},
       1,
       {"first:failed", "second:success"}},
      {"--delay keeps the order",
       {collection, "--env-var", base, "--folder", "Users", "--delay", "1"},
       1,
       {"first:failed", "second:success"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json report = jsonReport(c.args);
    EXPECT_EQ(last_.status, c.status) << last_.err;
    auto seen = statuses(report);
    // Parallel requests may finish in any order, so the entries are sorted. The expected list is
    // in alphabetical order already; a new parallel case has to keep it so.
    if (std::string(c.name).starts_with("--parallel")) std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, c.results);
  }
}

TEST_F(RunCommandTest, ReadsPostmanCollectionsDotenvAndFolders) {
  const auto& server = TestServer::get();
  file(
      "suite/a.json",
      R"({"info": {"name": "Postman one", "schema": "https://schema.getpostman.com/json/collection/v2.1.0/collection.json"},
           "item": [{"name": "p1", "request": {"method": "GET", "url": "{{base}}/echo"}}]})");
  file("suite/b.json",
       nativeCollection("Native two", Json::array({request("n1", "{{base}}/echo")})));
  // Valid JSON that is no collection may lie in the folder: it adds no result and must not fail
  // the run.
  file("suite/notes.json", R"({"just": "data"})");
  const std::string dotenv = file("ci.env", "base=" + server.url("") + "\n");
  const Json report = jsonReport({path("suite"), "-e", dotenv});
  EXPECT_EQ(last_.status, 0) << last_.err;
  // The files are expected in name order, a.json before b.json, whatever their format.
  EXPECT_EQ(statuses(report), (std::vector<std::string>{"p1:success", "n1:success"}));
  // An .env file has no name inside, so ci.env gives the environment the name ci.
  EXPECT_EQ(report["environment"], "ci");
}

TEST_F(RunCommandTest, RunsAWorkspaceFolderCollectionByCollection) {
  const std::string echo = TestServer::get().url("/echo");
  const auto users =
      Json{{"id", "c-users"},
           {"name", "Users"},
           {"items", Json::array({Json{{"id", "f-auth"},
                                       {"name", "Auth"},
                                       {"items", Json::array({request("login", echo)})}},
                                  request("list", echo)})}}
          .get<model::Collection>();
  const auto orders =
      Json{{"id", "c-orders"}, {"name", "Orders"}, {"items", Json::array({request("buy", echo)})}}
          .get<model::Collection>();
  const std::string root = path("ws");
  ASSERT_TRUE(workspace::writeWorkspaceInto({users, orders}, {}, root, "Shop").success);
  // A broken request file is skipped by the reader, and the run says so.
  file("ws/collections/orders/broken.json", "{ not json");

  const Json report = jsonReport({root});
  EXPECT_EQ(last_.status, 0) << last_.err;
  // Auth's login comes before list, as the items are nested. Users runs before Orders, the order
  // in which they were written, although orders sorts first by name.
  EXPECT_EQ(statuses(report),
            (std::vector<std::string>{"login:success", "list:success", "buy:success"}));
  EXPECT_NE(last_.err.find("warning: "), std::string::npos) << last_.err;
  EXPECT_NE(last_.err.find("broken.json"), std::string::npos) << last_.err;

  // For a workspace, --folder can also name a whole collection; the earlier test used it for a
  // folder inside one.
  const Json one = jsonReport({root, "--folder", "Orders"});
  EXPECT_EQ(statuses(one), (std::vector<std::string>{"buy:success"}));

  // A workspace without collections must not count as a run in which everything passed, so it
  // gives 2.
  const std::string empty = path("empty-ws");
  ASSERT_TRUE(workspace::writeWorkspaceInto({}, {}, empty, "Nothing").success);
  const auto none = run({empty});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("no collection in the workspace"), std::string::npos) << none.err;
}

TEST_F(RunCommandTest, CliReporterShowsProgressOnlyOnATerminal) {
  const std::string collection =
      file("c.json",
           nativeCollection(
               "Echo", Json::array({request("ping", TestServer::get().url("/echo")),
                                    request("missing", TestServer::get().url("/status/404"))})));
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal);
    context_.terminal = terminal;
    const auto outcome = run({collection});
    EXPECT_EQ(outcome.status, 1);
    // Compares the presence of the progress line with the flag, so the line must appear on a
    // terminal and be absent elsewhere. The summary checks below hold for both.
    EXPECT_EQ(outcome.out.find("  ok    GET ping") != std::string::npos, terminal) << outcome.out;
    EXPECT_NE(outcome.out.find("Collection: Echo"), std::string::npos);
    EXPECT_NE(outcome.out.find("missing: HTTP 404 Not Found"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Run failed: 1 of 2 requests passed"), std::string::npos);
  }
  // The terminal flag is still true from the last pass of the loop, so the silence comes from
  // leaving out the cli reporter and not from the missing terminal.
  const auto quiet =
      run({collection, "--reporters", "json", "--reporter-json-export", path("only.json")});
  EXPECT_TRUE(quiet.out.empty()) << quiet.out;
}

// Values from the command line, the process environment and the app's store reach the server,
// in that order of precedence, and none of them any report.
TEST_F(RunCommandTest, SecretValuesReachTheServerButNoReport) {
  // The secrets travel in a query, in a path and in a host name, so each report has several places
  // where a value could show up. Names under .invalid are reserved and do not resolve, which makes
  // leak fail with its URL at hand.
  const std::string collection = file(
      "c.json",
      nativeCollection(
          "Secrets", Json::array({request("token", TestServer::get().url("/echo") + "?t={{token}}"),
                                  request("key", TestServer::get().url("/echo") + "?k={{apiKey}}"),
                                  request("stored", TestServer::get().url("/echo/{{stored}}")),
                                  // Fails, with the secret in the URL the error names.
                                  request("leak", "http://{{token}}.invalid/")})));
  // The file declares the secrets but leaves their values empty, so whatever reaches the server
  // has to come from the flag, the process environment or the store.
  const std::string environment = file("env.json", R"({"id": "env-7", "name": "Prod", "variables": {
        "token": {"value": "", "type": "secret"},
        "apiKey": {"value": "", "type": "secret"},
        "stored": {"value": "", "type": "secret"}}})");
  // A process variable is matched by the prefix VORLENT_VAR_ followed by the variable's own name,
  // with its case kept.
  context_.processEnvironment = {{"VORLENT_VAR_apiKey", "process-key-5678"},
                                 {"VORLENT_VAR_token", "overridden-by-flag"}};
  // Stays empty unless the hook is called, so the comparison below proves both that the store was
  // opened and that --data-dir was passed on to it.
  std::optional<std::string> askedDir;
  context_.openSecrets = [&](const std::optional<std::string>& dataDir) {
    askedDir = dataDir;
    return std::make_unique<FakeVault>(std::map<std::string, std::string>{
        {"env-7:stored", "stored-value-9012"}, {"env-7:token", "stored-token-loses"}});
  };
  const auto outcome =
      run({collection, "-e", environment, "--env-var", "token=flag-token-1234", "--reporters",
           "cli,json,junit", "--reporter-json-export", path("r.json"), "--reporter-junit-export",
           path("r.xml"), "--data-dir", path("data")});
  // The leak request alone causes the 1; the other three must succeed, as the report shows.
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_EQ(askedDir, path("data"));
  const Json report = Json::parse(read("r.json"));
  EXPECT_EQ(statuses(report), (std::vector<std::string>{"token:success", "key:success",
                                                        "stored:success", "leak:failed"}));
  // Both report files and both streams are searched for each value, which makes twelve searches.
  // The error text counts too, since a failure message could quote the URL.
  for (const std::string& text : {read("r.json"), read("r.xml"), outcome.out, outcome.err}) {
    for (const char* secret : {"flag-token-1234", "process-key-5678", "stored-value-9012"}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;
    }
  }
}

// The status code the server answers is the value that won.
TEST_F(RunCommandTest, CommandLineBeatsProcessEnvironmentBeatsTheStore) {
  // The server answers with the code in the path, so a variable's value decides the result. If the
  // wrong source won for one, the request would get 500 or 404 instead of 200 and fail.
  const std::string status = TestServer::get().url("/status/");
  const std::string collection = file(
      "c.json", nativeCollection("Order", Json::array({request("flag", status + "{{one}}"),
                                                       request("process", status + "{{two}}"),
                                                       request("store", status + "{{three}}")})));
  const std::string environment =
      file("env.json", R"({"id": "env-8", "name": "Order", "variables": {
        "one": {"value": "", "type": "secret"}, "two": {"value": "", "type": "secret"},
        "three": {"value": "", "type": "secret"}}})");
  // Each variable has 200 in the source that should win and a failing code in the weaker ones: one
  // also has 500 here and 404 in the store, two has 404 in the store, and three is found only in
  // the store.
  context_.processEnvironment = {{"VORLENT_VAR_one", "500"}, {"VORLENT_VAR_two", "200"}};
  context_.openSecrets = [](const std::optional<std::string>&) {
    return std::make_unique<FakeVault>(std::map<std::string, std::string>{
        {"env-8:one", "404"}, {"env-8:two", "404"}, {"env-8:three", "200"}});
  };
  const Json report = jsonReport({collection, "-e", environment, "--env-var", "one=200"});
  EXPECT_EQ(last_.status, 0) << last_.err;
  EXPECT_EQ(statuses(report),
            (std::vector<std::string>{"flag:success", "process:success", "store:success"}));

  // Without a store (CI), a secret nobody gave is named on standard error.
  context_.openSecrets = nullptr;
  // The flag is dropped as well, so one falls back to 500 from the process environment and fails
  // on its own. The message about three is therefore checked separately from the status.
  const auto outcome = run({collection, "-e", environment, "--reporters", "json",
                            "--reporter-json-export", path("r2.json")});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("the secret variable 'three' has no value"), std::string::npos)
      << outcome.err;
}

// An interrupt while a request is in flight lets it finish, skips the rest and still writes
// the reports.
TEST_F(RunCommandTest, AnInterruptStopsTheRunAndKeepsTheReports) {
  // A tag of its own lets the server's arrival count refer to this request and not to one from
  // another test.
  const std::string tag = TestServer::newTag();
  const std::string collection =
      file("c.json",
           nativeCollection(
               "Long",
               Json::array({request("first", TestServer::get().url("/slow") + "?ms=200&tag=" + tag),
                            request("second", TestServer::get().url("/echo")),
                            request("third", TestServer::get().url("/echo"))})));
  std::thread interrupter;
  // The command hands over its stop function before the run; a real program would tie it to a
  // signal. Calling it from a second thread lets the interrupt fall while the main thread is
  // inside the run.
  context_.onInterrupt = [&](std::function<void()> stop) {
    interrupter = std::thread([tag, stop = std::move(stop)] {
      // Waiting for the arrival makes the timing dependable: first is then known to be in flight,
      // with 200 ms to go before its answer.
      if (TestServer::get().waitForArrivals(tag, 1)) stop();
    });
  };
  const Json report = jsonReport({collection, "-n", "2"});
  // The thread has to be joined before it goes out of scope, as destroying a joinable std::thread
  // ends the process.
  interrupter.join();
  // No request failed, yet the status is 1, because a run that was cut short has not shown that
  // everything passes.
  EXPECT_EQ(last_.status, 1);
  EXPECT_EQ(statuses(report),
            (std::vector<std::string>{"first:success", "second:skipped", "third:skipped"}))
      << "a stopped run starts no further iteration";
  EXPECT_EQ(report["summary"]["status"], "stopped");
}

TEST_F(RunCommandTest, JunitReportIsValidJunitXml) {
  const auto& server = TestServer::get();
  // The names hold an ampersand, angle brackets and double quotes, which have to be escaped in XML
  // attributes.
  const std::string collection = file(
      "c.json", nativeCollection("Q&A <suite>",
                                 Json::array({request("ok", server.url("/echo")),
                                              request("bad \"one\"", server.url("/status/404")),
                                              request("later", server.url("/echo"))})));
  const auto outcome = run({collection, "-n", "2", "--bail", "--reporters", "junit",
                            "--reporter-junit-export", path("junit.xml")});
  EXPECT_EQ(outcome.status, 1);
  const std::string xml = read("junit.xml");
  const std::string schema = std::string(VORLENT_TEST_DATA_DIR) + "/cli/junit.xsd";
  // Checking against the schema needs xmllint, so it is left out where the tool is not installed;
  // the text checks below run either way.
  if (std::system("xmllint --version > /dev/null 2>&1") == 0) {
    const std::string command =
        "xmllint --noout --schema '" + schema + "' '" + path("junit.xml") + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << xml;
  }
  // One test case per request and iteration; the first iteration failed, so --bail ran no other.
  std::size_t cases = 0;
  // The space after the tag name keeps the search to opening tags with attributes, and stepping on
  // by one finds the next. Two full iterations would give six cases; three are expected because
  // the 404 in the first ends the run.
  for (std::size_t at = xml.find("<testcase "); at != std::string::npos;
       at = xml.find("<testcase ", at + 1)) {
    ++cases;
  }
  EXPECT_EQ(cases, 3U) << xml;
  // The totals count later among the three tests but not among the failures, as it was skipped
  // after the 404.
  EXPECT_NE(xml.find(R"(<testsuites name="Q&amp;A &lt;suite&gt;" tests="3" failures="1")"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find(R"(name="bad &quot;one&quot;")"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(<failure message="HTTP 404 Not Found" type="HttpStatus">)"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find(R"(<skipped message="skipped"/>)"), std::string::npos) << xml;
}

}  // namespace
}  // namespace vorlent::app
