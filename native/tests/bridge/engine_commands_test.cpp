#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "bridge/compare_commands.h"
#include "bridge/curl_commands.h"
#include "bridge/data_commands.h"
#include "bridge/examples_commands.h"
#include "bridge/exchange_commands.h"
#include "bridge/history_commands.h"
#include "bridge/host_commands.h"
#include "bridge/import_commands.h"
#include "bridge/library_commands.h"
#include "bridge/runner_commands.h"
#include "bridge/send_flow_commands.h"
#include "bridge/spec_commands.h"
#include "bridge/store_commands.h"
#include "bridge/workspace_commands.h"
#include "store/app_store.h"
#include "store/history_slice.h"
#include "store/manual_executor.h"
#include "store/wire_contract.h"

namespace vorlent::bridge {
namespace {

struct RecordingSink : EventSink {
  // Name and payload are copied on arrival, because emit gets them only as a view and a reference.
  std::vector<std::pair<std::string, Json>> events;
  void emit(std::string_view event, const Json& payload) override {
    events.emplace_back(std::string(event), payload);
  }
};

class EngineCommandsTest : public ::testing::Test {
 protected:
  EngineCommandsTest() {
    history.registerCommands(table);
    sendFlowCommands.registerCommands(table);
    storeBridge.registerCommands(table);
    (void)table.call("store_snapshot", Json::object());  // the page is connected
  }

  // The entries differ only in id, time and status. The bearer header with a placeholder is there
  // for the test that turns an entry back into a request.
  void addEntry(const char* id, std::int64_t timestamp, std::int64_t status) {
    app.store->dispatch(store::Action("history/addHistoryEntry",
                                      Json{{"id", id},
                                           {"timestamp", timestamp},
                                           {"request",
                                            {{"method", "GET"},
                                             {"url", "https://api.test/"},
                                             {"headers", {{"Authorization", "Bearer {{t}}"}}}}},
                                           {"response", nullptr},
                                           {"bodySize", 0},
                                           {"duration", 1},
                                           {"status", status}}));
  }

  // Handles commands that answer at once as well as those that leave work on the executor:
  // whatever is queued runs before the reply is read. If there is still none, the caller gets a
  // failure instead of an empty optional.
  Result<Json> invokeAsync(const char* name, const Json& args) {
    std::optional<Result<Json>> reply;
    table.dispatch(name, args, [&](Result<Json> r) { reply = std::move(r); });
    executor.runPending();
    return reply.value_or(Result<Json>::failure("no reply"));
  }

  // Declared first because the members below are built from it. The same holds down the list: the
  // bridge needs the store and the sink, and the flow reports through the bridge.
  store::ManualExecutor executor;
  store::AppStore app = store::createAppStore();
  RecordingSink sink;
  StoreBridge storeBridge{*app.store, sink, executor};
  engine::SendFlow flow{
      *app.store, executor,
      [](transport::SendRequestOptions, engine::ReplyCallback) {
        // The fixture's flow must refuse before it sends, so reaching the transport fails the
        // test.
        ADD_FAILURE() << "nothing may be sent";
        return transport::AbortHandle();
      },
      [this](const std::string& level, const std::string& message, std::optional<int> duration) {
        storeBridge.notify(level, message, duration);
      }};
  HistoryCommands history{*app.store};
  SendFlowCommands sendFlowCommands{flow};
  CommandTable table;
};

TEST_F(EngineCommandsTest, HistoryQueryFiltersAndSorts) {
  // The times are out of step with the order of adding, so a result in plain insertion order (a,
  // b, c) would be noticed.
  addEntry("a", 100, 200);
  addEntry("b", 300, 404);
  addEntry("c", 200, 500);
  const auto all = table.call("history_query", Json::object());
  ASSERT_TRUE(all.ok()) << all.message();
  ASSERT_EQ(all->size(), 3U);
  // Newest first is the default: b at 300, then c at 200, then a at 100.
  EXPECT_EQ((*all)[0]["id"], "b");
  const auto errors =
      table.call("history_query", Json{{"filters", {{"status", "errors"}}}, {"sort", "oldest"}});
  ASSERT_TRUE(errors.ok()) << errors.message();
  ASSERT_EQ(errors->size(), 2U);
  // 404 and 500 both count as errors; with the oldest first, c at 200 comes before b at 300.
  EXPECT_EQ((*errors)[0]["id"], "c");
  EXPECT_EQ((*errors)[1]["id"], "b");
  const auto ids = table.call("history_query", Json{{"idsOnly", true}});
  ASSERT_TRUE(ids.ok()) << ids.message();
  EXPECT_EQ(*ids, Json::array({"b", "c", "a"}));
  // An unknown filter or sort is refused; ignoring it would show the user a list that does not
  // match the choice.
  EXPECT_FALSE(table.call("history_query", Json{{"filters", {{"status", "1xx"}}}}).ok());
  EXPECT_FALSE(table.call("history_query", Json{{"sort", "sideways"}}).ok());
}

TEST_F(EngineCommandsTest, HistoryToRequest) {
  addEntry("a", 100, 200);
  const auto spec = table.call("history_to_request", Json{{"entryId", "a"}});
  ASSERT_TRUE(spec.ok()) << spec.message();
  EXPECT_EQ((*spec)["url"], "https://api.test/");
  // The Authorization header of the entry becomes the auth setting, and the placeholder in it
  // stays unresolved so that it can be filled at the next send.
  EXPECT_EQ((*spec)["auth"]["type"], "bearer");
  EXPECT_EQ((*spec)["auth"]["bearerToken"], "{{t}}");
  const auto missing = table.call("history_to_request", Json{{"entryId", "nope"}});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.message(), "History entry not found: nope");
}

TEST_F(EngineCommandsTest, SendCurrentRequestAnswersWithTheOutcomeAndNotifies) {
  const auto reply = invokeAsync("send_current_request", Json::object());
  ASSERT_TRUE(reply.ok()) << reply.message();
  // The request has no URL. That is an outcome of the command and not an error of the call, so the
  // reply itself is ok and the reason reaches the user as a notification.
  EXPECT_EQ((*reply)["outcome"], "refused");
  EXPECT_TRUE((*reply)["response"].is_null());
  EXPECT_EQ((*reply)["sending"], false);
  ASSERT_FALSE(sink.events.empty());
  const auto& [event, payload] = sink.events.front();
  EXPECT_EQ(event, "notification");
  // Compared whole, so a `duration` key would fail here; the next test covers the case where one
  // is given.
  EXPECT_EQ(payload, (Json{{"level", "error"}, {"message", "Please enter a URL"}}));

  EXPECT_FALSE(table.call("send_current_request", Json{{"autoSend", "yes"}}).ok());
  // Nothing is being sent at this point, and cancelling still succeeds.
  const auto cancelled = table.call("cancel_current_request", Json::object());
  ASSERT_TRUE(cancelled.ok());
  EXPECT_TRUE(cancelled->is_null());
}

TEST_F(EngineCommandsTest, NotificationsCarryADurationOnlyWhenGiven) {
  storeBridge.notify("success", "done", 5);
  ASSERT_EQ(sink.events.size(), 1U);
  EXPECT_EQ(sink.events[0].second,
            (Json{{"level", "success"}, {"message", "done"}, {"duration", 5}}));
}

TEST_F(EngineCommandsTest, BodiesStayOutOfTheMirrorAndComeByCommand) {
  // A long run of one letter makes any leftover piece of the body easy to find in the dumped
  // change.
  const std::string body(4096, 'x');
  app.store->dispatch(
      store::Action("responseBodyCache/cacheBody", Json{{"entryId", "e1"}, {"body", body}}));
  // Brings what changed since the snapshot the fixture took, which is why the slice must be among
  // the changes.
  const Json changes = storeBridge.publish();
  ASSERT_TRUE(changes["slices"].contains("responseBodyCache"));
  const Json& mirrored = changes["slices"]["responseBodyCache"];
  EXPECT_FALSE(mirrored.contains("cache"));
  EXPECT_EQ(mirrored["cacheOrder"], Json::array({"e1"}));
  // The page gets the sizes in place of the bodies: 4096 bytes for e1.
  EXPECT_EQ(mirrored["cacheSizes"], (Json{{"e1", 4096}}));
  EXPECT_EQ(changes.dump().find("xxxx"), std::string::npos) << "no body anywhere in the change";
  const auto snapshot = table.call("store_snapshot", Json::object());
  ASSERT_TRUE(snapshot.ok());
  // The full snapshot has to leave the bodies out as well as the change does.
  EXPECT_FALSE(snapshot->at("state").at("responseBodyCache").contains("cache"));

  struct Case {
    const char* entryId;
    Json expected;
  };
  // An entry without a cached body answers null and not an error, so the page can tell "no longer
  // kept" from a failed call.
  for (const auto& c : {Case{"e1", body}, Case{"gone", nullptr}}) {
    const auto reply = table.call("history_response_body", Json{{"entryId", c.entryId}});
    ASSERT_TRUE(reply.ok()) << reply.message();
    EXPECT_EQ(*reply, c.expected) << c.entryId;
  }
}

TEST_F(EngineCommandsTest, TheRequestViewTravelsWithTheRequestAndTheEnvironment) {
  const auto snapshot = table.call("store_snapshot", Json::object());
  ASSERT_TRUE(snapshot.ok());
  EXPECT_EQ(snapshot->at("state").at("requestView").at("bodyAllowed"), false);
  // Kept to show later that the view counts as changed once the request has changed.
  const auto viewRevision = snapshot->at("revisions").at("requestView").get<std::uint64_t>();

  const auto reply = table.call(
      "dispatch", Json{{"action",
                        {{"type", "request/addHeader"},
                         {"payload", {{"key", "Content-Type"}, {"value", "application/json"}}}}}});
  ASSERT_TRUE(reply.ok()) << reply.message();
  // The JSON content type set as a header fixes the body mode. The reply to the dispatch already
  // carries the changed view, so no separate publish is needed.
  EXPECT_EQ(reply->at("slices").at("requestView").at("lockedBodyMode"), "json");
  EXPECT_GT(reply->at("revisions").at("requestView").get<std::uint64_t>(), viewRevision);

  // Whether a placeholder is missing depends on the environment the user picks.
  ASSERT_TRUE(table
                  .call("dispatch",
                        Json{{"action", {{"type", "request/setUrl"}, {"payload", "{{base}}/a"}}}})
                  .ok());
  const auto picked = table.call(
      "dispatch",
      Json{
          {"action",
           {{"type", "environment/addEnvironment"},
            {"payload", {{"id", "e1"}, {"name", "Dev"}, {"variables", {{"base", "http://x"}}}}}}}});
  ASSERT_TRUE(picked.ok()) << picked.message();
  const auto active = table.call(
      "dispatch",
      Json{{"action", {{"type", "environment/setActiveEnvironment"}, {"payload", "e1"}}}});
  ASSERT_TRUE(active.ok()) << active.message();
  // The URL needs only `base`, and the environment just picked defines it, so nothing is missing.
  EXPECT_EQ(active->at("slices").at("requestView").at("missingVariables"), Json::array());
  EXPECT_EQ(active->at("slices").at("requestView").at("environmentActive"), true);

  const auto unrelated =
      table.call("dispatch", Json{{"action", {{"type", "ui/setTheme"}, {"payload", "dark"}}}});
  ASSERT_TRUE(unrelated.ok());
  // The theme affects neither the request nor the environment, so the view is not sent again.
  EXPECT_FALSE(unrelated->at("slices").contains("requestView"));
}

// The dialog compares what history kept: the response of each entry with its cached body in
// place of the empty one history stores.
TEST_F(EngineCommandsTest, CompareResponsesUsesCachedBodies) {
  CompareCommands compare{*app.store};
  compare.registerCommands(table);
  // Adds an entry whose stored response has an empty body and puts the real text in the cache only
  // if asked. The etag is the id, so any two entries differ in that header.
  const auto add = [&](const char* id, std::int64_t status, const char* body, bool cached) {
    app.store->dispatch(
        store::Action("history/addHistoryEntry",
                      Json{{"id", id},
                           {"timestamp", 1},
                           {"request", {{"method", "GET"}, {"url", "https://api.test/"}}},
                           {"response",
                            {{"body", ""},
                             {"metadata",
                              {{"status", status},
                               {"time_ms", 1},
                               {"headers", {{"etag", id}}},
                               {"size_bytes", 1}}}}},
                           {"bodySize", 0},
                           {"duration", 1},
                           {"status", status}}));
    if (cached)
      app.store->dispatch(
          store::Action("responseBodyCache/cacheBody", Json{{"entryId", id}, {"body", body}}));
  };
  add("old", 200, R"({"a":1,"b":[1,2]})", true);
  add("new", 201, R"({"a":"1","b":[1,2,3],"c":true})", true);
  // Has a response but no cached body, unlike `failed` below, which has no response at all.
  add("gone", 200, "", false);
  addEntry("failed", 2, 0);  // no response at all

  const auto reply =
      table.call("compare_responses", Json{{"baselineId", "old"}, {"compareToId", "new"}});
  ASSERT_TRUE(reply.ok()) << reply.message();
  EXPECT_EQ((*reply)["comparison"]["identical"], false);
  EXPECT_EQ((*reply)["comparison"]["differences"]["headers"]["changed"], Json::array({"etag"}));
  // The three paths are `a`, which goes from the number 1 to the text "1", the third element added
  // to `b`, and the new member `c`.
  EXPECT_EQ((*reply)["changedPaths"]["paths"].size(), 3U);
  EXPECT_EQ((*reply)["baseline"]["normalizedBody"],
            "{\n  \"a\": 1,\n  \"b\": [\n    1,\n    2\n  ]\n}");
  // etag is the only header, so it is the first row, and its value on the baseline side is the
  // entry's id.
  EXPECT_EQ((*reply)["headerRows"][0]["baseline"], "old");

  // The displayed response, against an entry whose body is no longer cached.
  const Json current{
      {"body", R"({"x":1})"},
      {"metadata",
       {{"status", 200}, {"time_ms", 1}, {"headers", {{"etag", "gone"}}}, {"size_bytes", 7}}}};
  const auto againstCurrent =
      table.call("compare_responses", Json{{"baselineId", "gone"},
                                           {"compareToId", "current"},
                                           {"current", current},
                                           {"options", {{"ignoreIds", true}}}});
  ASSERT_TRUE(againstCurrent.ok()) << againstCurrent.message();
  // With nothing cached, the empty body stored in history is what gets compared.
  EXPECT_EQ((*againstCurrent)["baseline"]["body"], "");
  EXPECT_FALSE((*againstCurrent)["baseline"].contains("normalizedBody"));  // the same as the body
  EXPECT_EQ((*againstCurrent)["comparison"]["differences"]["body"], true);
  EXPECT_EQ((*againstCurrent)["changedPaths"]["paths"].size(), 0U);  // one side is not JSON

  struct Refusal {
    Json args;
    const char* message;
  };
  // Each case breaks one thing: an unknown entry, an entry without a response, "current" without
  // the response it refers to, and an option that is not true or false.
  const Refusal refusals[] = {
      {Json{{"baselineId", "nope"}, {"compareToId", "new"}}, "History entry not found: nope"},
      {Json{{"baselineId", "failed"}, {"compareToId", "new"}},
       "History entry has no response: failed"},
      {Json{{"baselineId", "old"}, {"compareToId", "current"}},
       "invalid args for command `compare_responses`: `current` is required"},
      {Json{{"baselineId", "old"}, {"compareToId", "new"}, {"options", {{"ignoreIds", "yes"}}}},
       "invalid args `options` for command `compare_responses`"},
  };
  for (const auto& refusal : refusals) {
    const auto result = table.call("compare_responses", refusal.args);
    ASSERT_FALSE(result.ok()) << refusal.args.dump();
    EXPECT_EQ(result.message(), refusal.message);
  }
}

// The page reaches the host only through functions typed by the schema's commands, so each
// declared command must be one the shells register.
TEST_F(EngineCommandsTest, EveryCommandThePageMayCallIsRegistered) {
  // Only registration counts from here on. The objects are built with what their constructors
  // need, and none of the commands is called.
  CurlCommands curl{*app.store};
  curl.registerCommands(table);
  CompareCommands compare{*app.store};
  compare.registerCommands(table);
  registerImportCommands(table);
  LibraryCommands library{*app.store};
  library.registerCommands(table);
  ExamplesCommands examples{*app.store, {}};
  examples.registerCommands(table);
  transport::Transport transport;
  ExchangeCommands exchange{*app.store, executor, transport};
  exchange.registerCommands(table);
  SpecCommands specs{*app.store, executor, transport,
                     std::filesystem::path(::testing::TempDir()) / "declared-commands"};
  specs.registerCommands(table);
  RunnerCommands runner{
      *app.store, executor,
      [](transport::SendRequestOptions, engine::ReplyCallback) { return transport::AbortHandle(); },
      sink};
  runner.registerCommands(table);
  workspace::WorkspaceSync workspaceSync{*app.store, *app.changes, executor};
  WorkspaceCommands workspaceCommands{workspaceSync};
  workspaceCommands.registerCommands(table);
  DataCommands data{*app.store, std::filesystem::path(::testing::TempDir()) / "declared-commands",
                    transport};
  data.registerCommands(table);
  registerHostCommands(table, {std::filesystem::path(::testing::TempDir()) / "declared-commands"});
  registerUploadCommands(table,
                         {std::filesystem::path(::testing::TempDir()) / "declared-commands"});
  // The desktop window and each shell's dialog provider add these themselves.
  const std::set<std::string> byTheShell = {"dialog_open", "dialog_save", "shell_open",
                                            "window_close_ready"};
  const auto declared = store::WireContract::embedded().commandNames();
  // With an empty list the loop below would check nothing and still pass.
  EXPECT_FALSE(declared.empty());
  // Uses EXPECT, so one run reports all the names that are not registered.
  for (const auto& name : declared) {
    EXPECT_TRUE(byTheShell.contains(name) || table.contains(name))
        << name << " is declared but not registered";
  }
}

// The page starts a run, learns its id before any progress, follows it through events and can
// stop it; the results land in history. The transport answers by URL without a network.
TEST_F(EngineCommandsTest, CollectionRunsReportThroughEvents) {
  std::vector<std::string> sent;
  // Answers inside the call, before the handle is returned, so each request is complete as soon as
  // it is sent. A URL containing "missing" gets 404 and any other gets 200.
  RunnerCommands runner{*app.store, executor,
                        [&](transport::SendRequestOptions options, engine::ReplyCallback done) {
                          sent.push_back(options.url);
                          model::ResponseRecord response;
                          response.metadata.status =
                              options.url.find("missing") == std::string::npos ? 200 : 404;
                          response.body = "{}";
                          done(std::move(response));
                          return transport::AbortHandle();
                        },
                        sink};
  runner.registerCommands(table);
  // The item and the request inside it have separate ids, "a" and "a-spec"; results refer to the
  // item's.
  const auto request = [](const char* id, const char* url) {
    return Json{{"id", id},
                {"name", id},
                {"request", {{"id", std::string(id) + "-spec"}, {"method", "GET"}, {"url", url}}}};
  };
  app.store->dispatch(
      store::Action("collection/upsertCollection",
                    Json{{"id", "c-1"},
                         {"name", "Smoke"},
                         {"items", Json::array({request("a", "http://api.test/a"),
                                                request("b", "http://api.test/missing")})}}));

  // An unknown collection or environment is refused by the call itself, before any run begins.
  EXPECT_FALSE(table.call("run_collection", Json{{"collectionId", "nope"}}).ok());
  EXPECT_FALSE(
      table.call("run_collection", Json{{"collectionId", "c-1"}, {"environmentId", "nope"}}).ok());

  // Drops what the setup emitted, so the check for silence below concerns this run alone.
  sink.events.clear();
  const auto started = table.call("run_collection", Json{{"collectionId", "c-1"}});
  ASSERT_TRUE(started.ok()) << started.message();
  const std::string runId = started->at("runId").get<std::string>();
  EXPECT_TRUE(sink.events.empty()) << "no event before the page has the id";
  // The whole run happens here; until now it was only queued.
  executor.runPending();
  std::vector<std::string> names;
  for (const auto& [name, payload] : sink.events) {
    // Other parts of the engine share the sink, so only the runner's own events are counted.
    if (!name.starts_with("runner/")) continue;
    names.push_back(name);
    EXPECT_EQ(payload.at("runId"), runId);
  }
  // The second result comes within the first's interval; the end reports it.
  EXPECT_EQ(names, (std::vector<std::string>{"runner/progress", "runner/finished"}));
  const auto finished = std::find_if(sink.events.begin(), sink.events.end(),
                                     [](const auto& e) { return e.first == "runner/finished"; });
  ASSERT_NE(finished, sink.events.end());
  // A reference into the recorded events, usable only until they are cleared further down.
  const Json& summary = finished->second.at("summary");
  EXPECT_EQ(finished->second.at("notice"),
            (Json{{"level", "warning"},
                  {"text", "Collection run completed with 1 failed requests out of 2."}}));
  // One failed request is enough to make the run failed. The 404 counts as a failure, and
  // completedRequests leaves it out, so the two requests show as 1 and 1.
  EXPECT_EQ(summary.at("status"), "failed");
  EXPECT_EQ(summary.at("completedRequests"), 1);
  EXPECT_EQ(summary.at("failedRequests"), 1);
  // The first result came with the progress event; the end brings only the second.
  EXPECT_EQ(finished->second.at("resultsFrom"), 1);
  // The counts above cover the whole run, while the list holds only the results from index 1 on,
  // which is the one for "b".
  ASSERT_EQ(summary.at("results").size(), 1U);
  EXPECT_EQ(summary.at("results")[0].at("requestId"), "b");
  // Both requests are recorded, the failed one included.
  EXPECT_EQ(app.store->get<store::HistorySlice>().state().entries.size(), 2U);

  // A run stopped before its first turn skips everything.
  sink.events.clear();
  // Emptied too, so that anything found in it later was sent by the second run.
  sent.clear();
  const auto second = table.call("run_collection", Json{{"collectionId", "c-1"}});
  ASSERT_TRUE(second.ok());
  // The cancel comes before runPending, while the run is still waiting for its first turn.
  ASSERT_TRUE(table.call("cancel_run", Json{{"runId", second->at("runId")}}).ok());
  executor.runPending();
  EXPECT_TRUE(sent.empty());
  // A stopped run still reports its end, so the page does not wait for an event that never comes.
  const auto stopped = std::find_if(sink.events.begin(), sink.events.end(),
                                    [](const auto& e) { return e.first == "runner/finished"; });
  ASSERT_NE(stopped, sink.events.end());
  EXPECT_EQ(stopped->second.at("summary").at("status"), "stopped");
  // An id that matches no run is accepted without an error.
  EXPECT_TRUE(table.call("cancel_run", Json{{"runId", "unknown"}}).ok());
}

}  // namespace
}  // namespace vorlent::bridge
