/*
 * Runs collections against local servers and checks what the runner reports, sends and records.
 * The fixture joins a store, an executor, a transport and the runner; a wrapper around the
 * transport notes the options of each request, and the progress callback collects the summaries.
 * After a run is started, the executor must be pumped until the final callback arrives, which run
 * does for most tests. The two tests on run order and request preparation call plain functions and
 * need no fixture, and ConcurrencyServer measures how many requests overlap.
 */
#include "engine/collection_runner.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base64.h"
#include "store/app_store.h"
#include "store/history_slice.h"
#include "store/response_body_cache_slice.h"
#include "store/waiting_executor.h"
#include "transport/server_thread.h"
#include "transport/test_server.h"
#include "transport/transport.h"

namespace vorlent::engine {
namespace {

using store::Json;
using transport::testing::TestServer;

// The extra members are written last, so they can replace the method or the URL as well as add to
// them. The inner spec gets an id of its own, so it cannot be mistaken for the id that results
// carry.
Json request(const std::string& id, const std::string& url, Json extra = Json::object()) {
  Json spec = Json{{"id", id + "-spec"}, {"method", "GET"}, {"url", url}};
  for (const auto& [key, value] : extra.items()) spec[key] = value;
  return Json{{"id", id}, {"name", "Request " + id}, {"request", spec}};
}

// The id follows from the name, so a test can check which folder was found: A2 has the id
// folder-A2.
Json folder(const std::string& name, Json items) {
  return Json{{"id", "folder-" + name}, {"name", name}, {"items", std::move(items)}};
}

// Going through JSON lets the tests write a tree as nested literals. The name returns in the
// history as the tag collection:Smoke.
model::Collection collection(Json items) {
  return Json{{"id", "c-1"}, {"name", "Smoke"}, {"items", std::move(items)}}
      .get<model::Collection>();
}

// The id env-1 is also the first half of the key under which a secret value is looked up, and the
// name Dev turns up in error texts and summaries.
model::Environment environment(Json variables) {
  return Json{{"id", "env-1"}, {"name", "Dev"}, {"variables", std::move(variables)}}
      .get<model::Environment>();
}

// Joins id and status, as in "ok:success", so that one comparison covers the number, the order and
// the outcome of the results.
std::vector<std::string> names(const std::vector<RequestResult>& results) {
  std::vector<std::string> out;
  for (const auto& result : results)
    out.push_back(result.requestId + ":" + statusName(result.status));
  return out;
}

// GoogleTest builds a new fixture for each test, so the store and the lists start empty, but
// several runs within one test add to the same lists. The order of the members matters: the runner
// refers to the store, the executor and the transport, so it is declared last and destroyed first.
class CollectionRunnerTest : public ::testing::Test {
 protected:
  // Starts a run and pumps the executor until the final callback has filled the local variable. If
  // that does not happen, the check fails and an empty list is returned, so callers assert the
  // size before they look at a summary.
  std::vector<RunSummary> run(RunConfig config) {
    std::optional<std::vector<RunSummary>> summaries;
    runner_.runCollection(
        config, [this](const RunSummary& summary) { progress_.push_back(summary); },
        [&](std::vector<RunSummary> done) { summaries = std::move(done); });
    EXPECT_TRUE(executor_.pumpUntil([&] { return summaries.has_value(); }));
    return summaries.value_or(std::vector<RunSummary>{});
  }

  const std::vector<model::HistoryEntry>& history() const {
    return app_.store->get<store::HistorySlice>().state().entries;
  }
  bool cached(const std::string& entryId) const {
    const auto& cache = app_.store->get<store::ResponseBodyCacheSlice>().state().cache;
    return std::any_of(cache.begin(), cache.end(),
                       [&](const auto& item) { return item.first == entryId; });
  }

  // Milliseconds, shared by the store and the runner. No test moves it, so time stands still and a
  // delay between requests cannot run out by itself.
  std::int64_t now_ = 1'800'000'000'000;
  store::testing::WaitingExecutor executor_;
  store::AppStore app_ = store::createAppStore([this] { return now_; });
  transport::Transport transport_;
  std::vector<transport::SendRequestOptions> sent_;
  std::vector<RunSummary> progress_;
  CollectionRunner runner_{*app_.store,
                           executor_,
                           [this](transport::SendRequestOptions options, ReplyCallback done) {
                             // The copy has to be taken before the options are moved into the
                             // transport.
                             sent_.push_back(options);
                             return transport_.send(std::move(options), std::move(done));
                           },
                           {[this] { return now_; }}};
};

TEST(RunOrderTest, WalksTheTreeDepthFirstAndKeepsOnlySelected) {
  // The expected order takes a folder's contents, nested folders included, before the next
  // sibling: a1, a2, top, b1. A selection only filters this order, so asking for b1 and a2 still
  // gives a2 first. The result points into the tree, which must therefore outlive it.
  const auto tree = collection(Json::array(
      {folder("A", Json::array({request("a1", "http://x/1"),
                                folder("A2", Json::array({request("a2", "http://x/2")}))})),
       request("top", "http://x/3"), folder("B", Json::array({request("b1", "http://x/4")}))}));
  const auto ids = [](const std::vector<const model::SavedRequest*>& order) {
    std::vector<std::string> out;
    for (const auto* saved : order) out.push_back(saved->id);
    return out;
  };
  EXPECT_EQ(ids(runOrder(tree.items)), (std::vector<std::string>{"a1", "a2", "top", "b1"}));
  EXPECT_EQ(ids(runOrder(tree.items, std::vector<std::string>{"b1", "a2"})),
            (std::vector<std::string>{"a2", "b1"}));
  ASSERT_NE(findFolderByName(tree.items, "A2"), nullptr);
  EXPECT_EQ(findFolderByName(tree.items, "A2")->id, "folder-A2");
  EXPECT_EQ(findFolderByName(tree.items, "missing"), nullptr);
}

// What the runner hands the transport, or the failure it reports instead.
TEST(PrepareRunRequestTest, AssemblesWithTheRunnersRules) {
  // With an error text set, only that text is compared. Otherwise the headers must match in full,
  // so an empty list means that no header is sent.
  struct Case {
    const char* name;
    Json request;
    std::string error;                          // the failure text, "" when it is sent
    std::string url;                            // when sent
    std::vector<transport::OptionRow> headers;  // when sent
    std::optional<std::string> body;
  };
  // The runner leaves out a URL-encoded row without a flag, whereas assembleRequest counts it as
  // enabled. These two rows pin that difference: only on=a+b may reach the body.
  const Json off = {{"key", "off"}, {"value", "1"}};  // no `enabled` flag
  const Json on = {{"key", "on"}, {"value", "a b"}, {"enabled", true}};
  const std::vector<Case> cases = {
      {"a query typed into the URL stays; rows follow it",
       {{"url", "http://h/p?x=1"}, {"params", Json::array({on})}},
       "",
       "http://h/p?x=1",
       {},
       std::nullopt},
      {"unresolved variables fail with the environment named",
       {{"url", "{{base}}/p"}},
       "Unresolved environment variables: {{base}} in URL. \"Dev\".",
       "",
       {},
       std::nullopt},
      {"missing path parameters",
       {{"url", "http://h/users/{id}/posts/{post}"},
        {"pathParams", Json::array({{{"key", "id"}, {"value", "7"}, {"enabled", true}}})}},
       "Missing path parameters: {post}",
       "",
       {},
       std::nullopt},
      {"a URL-encoded row without the flag is left out and the type is declared",
       {{"method", "POST"},
        {"url", "http://h/form"},
        {"headers", Json::array({{{"key", "X-A"}, {"value", "1"}, {"enabled", true}}})},
        {"bodyType", "x-www-form-urlencoded"},
        {"body", {{"urlencoded", Json::array({off, on})}}},
        {"auth", {{"type", "bearer"}, {"bearerToken", "t"}}}},
       "",
       "http://h/form",
       {{"X-A", "1"},
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Authorization", "Bearer t"}},
       "on=a+b"},
      {"an empty Basic record is still sent",
       {{"url", "http://h/"},
        {"auth", {{"type", "basic"}, {"basicAuth", {{"username", ""}, {"password", ""}}}}}},
       "",
       "http://h/",
       {{"Authorization", "Basic " + platform::base64Encode(":")}},
       std::nullopt},
      {"a header value with a line break is refused",
       {{"url", "http://h/"},
        {"headers", Json::array({{{"key", "X"}, {"value", "a\r\nB: c"}, {"enabled", true}}})}},
       "Security Error: Invalid header value for \"X\": newline characters are not allowed",
       "",
       {},
       std::nullopt},
  };
  // It has a name but no variables, so {{base}} cannot be resolved and the error can still name
  // the environment.
  const auto dev = environment(Json::object());
  const SecretValues secrets;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json spec = c.request;
    spec["id"] = "spec";
    // Settings of the request play no part in a run.
    spec["settings"] = {{"timeout_ms", 5}, {"validateSsl", true}, {"followRedirects", false}};
    // The timeout of 1234 and the switched-off certificate check are arguments, and both differ
    // from the request's own settings. Following redirects is in neither the arguments nor the
    // request, so the runner must turn it on itself.
    const auto prepared = prepareRunRequest(spec.get<model::RequestSpec>(),
                                            VariableScope{&dev, &secrets}, 1234, false);
    if (!c.error.empty()) {
      ASSERT_FALSE(prepared);
      EXPECT_EQ(prepared.message(), c.error);
      continue;
    }
    ASSERT_TRUE(prepared) << prepared.message();
    EXPECT_EQ(prepared->url, c.url);
    EXPECT_EQ(prepared->headers, c.headers);
    EXPECT_EQ(prepared->body, c.body);
    EXPECT_EQ(prepared->timeoutMs, 1234);
    EXPECT_FALSE(prepared->validateSsl);
    EXPECT_TRUE(prepared->followRedirects);
  }
}

TEST_F(CollectionRunnerTest, SequentialRunReportsEachResultAndRecordsHistory) {
  const auto& server = TestServer::get();
  const std::string closed = "http://127.0.0.1:" + std::to_string(server.closedPort()) + "/nothing";
  RunConfig config;
  // Four outcomes in one run: a 200, a 302 that counts as failed, a port where nothing listens and
  // a variable that cannot be resolved. One failure is enough to make the run Failed, but without
  // stopOnError the later requests still run.
  config.collection = collection(Json::array(
      {folder("one", Json::array({request("ok", server.url("/echo")),
                                  request("moved", server.url("/status/302"))})),
       folder("two", Json::array({request("down", closed), request("gone", "{{missing}}/x")}))}));
  config.environment = environment(Json::object());
  const auto summaries = run(config);
  ASSERT_EQ(summaries.size(), 1U);
  const RunSummary& summary = summaries.front();
  EXPECT_EQ(names(summary.results),
            (std::vector<std::string>{"ok:success", "moved:failed", "down:failed", "gone:failed"}));
  EXPECT_EQ(summary.status, RunStatus::Failed);
  EXPECT_EQ(summary.totalRequests, 4);
  EXPECT_EQ(summary.completedRequests, 1);
  EXPECT_EQ(summary.failedRequests, 3);
  EXPECT_EQ(summary.environmentName, "Dev");
  EXPECT_TRUE(summary.results[2].error && !summary.results[2].error->empty())
      << "a network failure says why";
  // Searching from position 0 only makes this a test for the beginning of the text; an absent
  // error becomes "" and fails it.
  EXPECT_EQ(summary.results[3].error.value_or("").rfind("Unresolved environment variables: ", 0),
            0U);
  ASSERT_EQ(progress_.size(), 4U);
  // Progress comes once for each result, and each summary holds all results so far: 1, 2, 3, then
  // 4.
  for (std::size_t i = 0; i < progress_.size(); ++i) {
    EXPECT_EQ(progress_[i].results.size(), i + 1);
  }

  // The request that failed on its variable never had a response, yet it is recorded like the
  // others.
  ASSERT_EQ(history().size(), 4U);
  for (const auto& entry : history()) {
    EXPECT_EQ(entry.tags, (std::vector<std::string>{"collection:Smoke"}));
  }
  // Newest first: the last result was recorded last.
  const auto find = [&](const std::string& prefix) {
    // Entry ids start with the id of the saved request and a hyphen, which is how an entry is
    // found again here.
    return *std::find_if(history().begin(), history().end(),
                         [&](const auto& entry) { return entry.id.rfind(prefix + "-", 0) == 0; });
  };
  EXPECT_EQ(find("ok").status, 200);
  EXPECT_TRUE(cached(find("ok").id)) << "the body goes to the body cache";
  EXPECT_EQ(find("moved").status, 302);
  EXPECT_FALSE(find("down").status) << "no response is recorded as a null status";
  EXPECT_FALSE(find("gone").response);
}

TEST_F(CollectionRunnerTest, StopOnErrorSkipsTheRestAndEndsTheIterations) {
  RunConfig config;
  config.collection = collection(Json::array(
      {request("bad", "{{nowhere}}/a"), request("good", TestServer::get().url("/echo"))}));
  config.iterations = 3;
  // The same configuration runs twice. Without the flag, all three iterations run and good
  // succeeds each time it follows bad; with it, good is skipped and the second and third
  // iterations are never started.
  for (const bool stopOnError : {false, true}) {
    SCOPED_TRACE(stopOnError);
    config.stopOnError = stopOnError;
    const auto summaries = run(config);
    if (!stopOnError) {
      ASSERT_EQ(summaries.size(), 3U);
      EXPECT_EQ(names(summaries[2].results),
                (std::vector<std::string>{"bad:failed", "good:success"}));
      continue;
    }
    ASSERT_EQ(summaries.size(), 1U) << "no iteration runs after a failed one";
    EXPECT_EQ(names(summaries[0].results),
              (std::vector<std::string>{"bad:failed", "good:skipped"}));
    // A skipped request has its own count and is not added to the failed ones; the status comes
    // from bad.
    EXPECT_EQ(summaries[0].skippedRequests, 1);
    EXPECT_EQ(summaries[0].status, RunStatus::Failed);
  }
}

TEST_F(CollectionRunnerTest, IterationsEachGetTheirOwnSummary) {
  RunConfig config;
  config.collection = collection(Json::array({request("a", TestServer::get().url("/echo")),
                                              request("b", TestServer::get().url("/echo"))}));
  config.iterations = 3;
  const auto summaries = run(config);
  ASSERT_EQ(summaries.size(), 3U);
  for (int i = 0; i < 3; ++i) {
    // Iterations are numbered from 1. The totals below add up over all of them: 3 iterations of 2
    // requests make 6 progress reports and 6 history entries.
    EXPECT_EQ(summaries[i].iteration, i + 1);
    EXPECT_EQ(summaries[i].status, RunStatus::Completed);
    EXPECT_EQ(summaries[i].completedRequests, 2);
  }
  EXPECT_EQ(progress_.size(), 6U);
  EXPECT_EQ(history().size(), 6U);
}

TEST_F(CollectionRunnerTest, EmptyCollectionCompletesAtOnce) {
  RunConfig config;
  // A folder without requests leaves nothing to run. The final callback must still come, with one
  // completed summary, and the start time stays unset because no request was started.
  config.collection = collection(Json::array({folder("empty", Json::array())}));
  const auto summaries = run(config);
  ASSERT_EQ(summaries.size(), 1U);
  EXPECT_EQ(summaries[0].status, RunStatus::Completed);
  EXPECT_EQ(summaries[0].totalRequests, 0);
  EXPECT_FALSE(summaries[0].startTime);
  EXPECT_TRUE(sent_.empty());
}

// The clock of the loop is the test's: only a cancellation can end the pause.
TEST_F(CollectionRunnerTest, StoppingDuringTheDelayEndsItAtOnce) {
  RunConfig config;
  config.collection = collection(Json::array({request("a", TestServer::get().url("/echo")),
                                              request("b", TestServer::get().url("/echo")),
                                              request("c", TestServer::get().url("/echo"))}));
  config.delayMs = 60'000;
  config.iterations = 2;
  // The token is shared: the test keeps a pointer to the object that the runner watches, so
  // cancelling it here reaches the run in progress.
  config.cancellation = std::make_shared<RunCancellation>();
  std::optional<std::vector<RunSummary>> summaries;
  // The helper run would wait for the end, but this test has to step in while the run is paused.
  runner_.runCollection(
      config, [this](const RunSummary& summary) { progress_.push_back(summary); },
      [&](std::vector<RunSummary> done) { summaries = std::move(done); });
  ASSERT_TRUE(executor_.pumpUntil([&] { return progress_.size() == 1; }));
  // Gives the runner a chance to go on. If it ignored the delay, the second request would start
  // here and show in sent_.
  executor_.runPending();
  EXPECT_FALSE(summaries) << "the run waits out its delay";
  config.cancellation->cancel();
  ASSERT_TRUE(executor_.pumpUntil([&] { return summaries.has_value(); }));
  ASSERT_EQ(summaries->size(), 1U) << "a stopped run starts no further iteration";
  const auto& summary = summaries->front();
  EXPECT_EQ(summary.status, RunStatus::Stopped);
  // Requests that were never started are still listed, as skipped, while the result already in
  // hand keeps its success.
  EXPECT_EQ(names(summary.results),
            (std::vector<std::string>{"a:success", "b:skipped", "c:skipped"}));
  EXPECT_EQ(sent_.size(), 1U);
}

TEST_F(CollectionRunnerTest, SecretValuesAreSentButNotRecorded) {
  RunConfig config;
  config.collection = collection(
      Json::array({request("a", TestServer::get().url("/echo"),
                           {{"auth", {{"type", "bearer"}, {"bearerToken", "{{token}}"}}}})}));
  // The variable itself is stored empty and only marked as secret; its value comes from the
  // separate map, keyed by environment id and variable name.
  config.environment = environment({{"token", {{"value", ""}, {"type", "secret"}}}});
  config.secrets[store::secretKey("env-1", "token")] = "s3cr3t-value-42";
  const auto summaries = run(config);
  ASSERT_EQ(summaries.size(), 1U);
  ASSERT_EQ(names(summaries[0].results), (std::vector<std::string>{"a:success"}));
  // The server echoes the headers it received, which proves that the real value was sent.
  const auto echo = Json::parse(summaries[0].results[0].response->body);
  EXPECT_EQ(echo["headers"]["authorization"][0], "Bearer s3cr3t-value-42");
  ASSERT_EQ(history().size(), 1U);
  const auto recorded = Json(history().front()).dump();
  // The search covers the whole entry and looks for only the first part of the value, so a
  // shortened copy would be found too.
  EXPECT_EQ(recorded.find("s3cr3t"), std::string::npos) << recorded;
}

// A server that counts how many requests it holds at once, by host, and holds the first ones
// until the expected number is there together.
class ConcurrencyServer {
 public:
  // Handlers may run on several server threads, so the counters are touched only under the mutex.
  // The waits release it, without which a second request could not enter while the first is held.
  explicit ConcurrencyServer(int release) : release_(release) {
    server_.Get("/hold", [this](const httplib::Request& request, httplib::Response& response) {
      const std::string host = request.get_header_value("Host").substr(0, 9);
      std::unique_lock lock(mutex_);
      ++inFlight_;
      ++byHost_[host];
      maxInFlight_ = std::max(maxInFlight_, inFlight_);
      maxByHost_[host] = std::max(maxByHost_[host], byHost_[host]);
      changed_.notify_all();
      // The test is on the peak, which never falls, so once enough requests have met, later ones
      // pass without waiting. The limit of two seconds lets the test fail instead of hanging when
      // the runner sends too few at once.
      changed_.wait_for(lock, std::chrono::seconds(2), [this] { return maxInFlight_ >= release_; });
      if (!settled_) {
        // Room for a request beyond the bound to show up before the first ones leave; after
        // that the rest go straight through, as the peak is what counts.
        changed_.wait_for(lock, std::chrono::milliseconds(200),
                          [this] { return maxInFlight_ > release_; });
        settled_ = true;
      }
      --inFlight_;
      --byHost_[host];
      // Kept-alive connections would hold the server's workers past the test.
      response.set_header("Connection", "close");
      response.set_content("held", "text/plain");
    });
    port_ = transport::testing::startServerThread(server_, thread_);
  }
  ~ConcurrencyServer() {
    // Stopping comes first: the thread is still serving, and joining it before that would wait
    // without end.
    server_.stop();
    thread_.join();
  }
  // The handler holds a pointer to this object, so a copy would go on counting in the original.
  ConcurrencyServer(const ConcurrencyServer&) = delete;
  ConcurrencyServer& operator=(const ConcurrencyServer&) = delete;

  [[nodiscard]] std::string url(const std::string& host) const {
    return "http://" + host + ":" + std::to_string(port_) + "/hold";
  }
  int maxInFlight() {
    const std::lock_guard lock(mutex_);
    return maxInFlight_;
  }
  // Returns a copy, so that the caller can walk through it without holding the lock.
  std::map<std::string, int> maxByHost() {
    const std::lock_guard lock(mutex_);
    return maxByHost_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  int release_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int inFlight_ = 0;
  int maxInFlight_ = 0;
  bool settled_ = false;
  std::map<std::string, int> byHost_;
  std::map<std::string, int> maxByHost_;
};

TEST_F(CollectionRunnerTest, ParallelRunsKeepToTheirBounds) {
  struct Case {
    const char* name;
    // The limit per host comes first and the limit for the whole run second: {2, 64} lets two of
    // the six requests to one host overlap, and the total plays no part.
    RunConcurrency concurrency;
    std::vector<std::string> hosts;  // one request per entry
    int maxInFlight;
    int maxPerHost;
  };
  const std::vector<Case> cases = {
      {"per host", {2, 64}, std::vector<std::string>(6, "127.0.0.1"), 2, 2},
      // Each host may have up to six; the total of three is the bound that holds, so one host
      // may have all three when the other's requests finish first.
      {"in all",
       {6, 3},
       {"127.0.0.1", "localhost", "127.0.0.1", "localhost", "127.0.0.1", "localhost"},
       3,
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case starts the peaks at zero. It holds requests until the expected
    // number has met, so the exact comparison below fails for a runner that stays under its bound
    // as well as for one that exceeds it.
    ConcurrencyServer server(c.maxInFlight);
    Json items = Json::array();
    for (std::size_t i = 0; i < c.hosts.size(); ++i) {
      items.push_back(request("r" + std::to_string(i), server.url(c.hosts[i])));
    }
    RunConfig config;
    config.collection = collection(items);
    config.runInParallel = true;
    config.concurrency = c.concurrency;
    const auto summaries = run(config);
    ASSERT_EQ(summaries.size(), 1U);
    EXPECT_EQ(summaries[0].completedRequests, static_cast<int>(c.hosts.size()));
    EXPECT_EQ(server.maxInFlight(), c.maxInFlight);
    for (const auto& [host, most] : server.maxByHost()) {
      // Only an upper limit, since how the three places are shared between the hosts depends on
      // timing.
      EXPECT_LE(most, c.maxPerHost) << host;
    }
  }
}

TEST_F(CollectionRunnerTest, ParallelRunSkipsWhatStartsAfterAStop) {
  ConcurrencyServer server(1);
  Json items = Json::array();
  for (int i = 0; i < 4; ++i)
    items.push_back(request("r" + std::to_string(i), server.url("127.0.0.1")));
  RunConfig config;
  config.collection = collection(items);
  config.runInParallel = true;
  // With one request at a time, r1 cannot have started when the first progress report cancels the
  // run, which makes the outcome predictable.
  config.concurrency = {1, 1};
  config.cancellation = std::make_shared<RunCancellation>();
  std::optional<std::vector<RunSummary>> summaries;
  runner_.runCollection(
      config, [&](const RunSummary&) { config.cancellation->cancel(); },
      [&](std::vector<RunSummary> done) { summaries = std::move(done); });
  ASSERT_TRUE(executor_.pumpUntil([&] { return summaries.has_value(); }));
  ASSERT_EQ(summaries->size(), 1U);
  // The stop comes after r0 has its result, so that success stands, and the rest are listed as
  // skipped in collection order.
  EXPECT_EQ(names(summaries->front().results),
            (std::vector<std::string>{"r0:success", "r1:skipped", "r2:skipped", "r3:skipped"}));
  EXPECT_EQ(summaries->front().status, RunStatus::Stopped);
}

}  // namespace
}  // namespace vorlent::engine
