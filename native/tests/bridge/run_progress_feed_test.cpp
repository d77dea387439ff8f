#include "bridge/run_progress_feed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "store/manual_executor.h"

namespace vorlent::bridge {
namespace {

using Json = nlohmann::ordered_json;

struct RecordingSink : EventSink {
  std::vector<Json> progress;
  void emit(std::string_view event, const Json& payload) override {
    if (event == "runner/progress") progress.push_back(payload);
  }
};

// What the page rebuilds from the events: per iteration, every result once and in order.
std::vector<std::vector<std::string>> resultsSeen(const std::vector<Json>& events) {
  std::vector<std::vector<std::string>> iterations;
  int iteration = 0;
  for (const auto& event : events) {
    const auto& summary = event.at("summary");
    if (summary.at("iteration").get<int>() != iteration) {
      iteration = summary.at("iteration").get<int>();
      iterations.emplace_back();
    }
    EXPECT_EQ(event.at("resultsFrom").get<std::size_t>(), iterations.back().size());
    for (const auto& result : summary.at("results")) {
      iterations.back().push_back(result.at("requestId").get<std::string>());
    }
  }
  return iterations;
}

class RunProgressFeedTest : public ::testing::Test {
 protected:
  void finish(const std::string& id, int iteration = 1) {
    if (summary.iteration != iteration) summary.results.clear();
    summary.iteration = iteration;
    engine::RequestResult result;
    result.requestId = id;
    result.status = engine::ResultStatus::Success;
    summary.results.push_back(result);
    ++summary.completedRequests;
    feed->report(summary);
  }

  store::ManualExecutor executor;
  RecordingSink sink;
  std::shared_ptr<RunProgressFeed> feed =
      std::make_shared<RunProgressFeed>("run-1", executor, sink);
  engine::RunSummary summary;
};

TEST_F(RunProgressFeedTest, SendsEachResultOnceAndAtMostOneEventPerInterval) {
  finish("a");  // the first goes out at once
  finish("b");
  finish("c");
  ASSERT_EQ(sink.progress.size(), 1U);
  executor.advance(RunProgressFeed::kInterval);
  ASSERT_EQ(sink.progress.size(), 2U);
  EXPECT_EQ(sink.progress[1].at("summary").at("completedRequests"), 3)
      << "the counters are the latest";
  executor.advance(RunProgressFeed::kInterval);
  EXPECT_EQ(sink.progress.size(), 2U) << "nothing new, nothing sent";
  finish("d");  // a quiet interval has passed: out at once again
  EXPECT_EQ(sink.progress.size(), 3U);
  EXPECT_EQ(resultsSeen(sink.progress),
            (std::vector<std::vector<std::string>>{{"a", "b", "c", "d"}}));
}

TEST_F(RunProgressFeedTest, AnIterationsLastResultsGoOutBeforeTheNextOnesFirst) {
  finish("a");
  finish("b");
  finish("a", 2);
  finish("b", 2);
  executor.advance(RunProgressFeed::kInterval);
  EXPECT_EQ(resultsSeen(sink.progress),
            (std::vector<std::vector<std::string>>{{"a", "b"}, {"a", "b"}}));
}

TEST_F(RunProgressFeedTest, NothingGoesOutAfterTheRunEnded) {
  finish("a");
  finish("b");
  feed->stop();
  finish("c");
  executor.advance(RunProgressFeed::kInterval * 3);
  EXPECT_EQ(sink.progress.size(), 1U);
}

// What the closing event may leave out: the results the page holds from the run's start. An
// iteration whose skipped tail was never reported cuts the prefix there, even when later
// iterations went out.
TEST_F(RunProgressFeedTest, ThePageHoldsTheResultsSentWithoutAGap) {
  const auto summaryOf = [](int iteration, std::vector<std::string> ids) {
    engine::RunSummary out;
    out.iteration = iteration;
    for (auto& id : ids) {
      engine::RequestResult result;
      result.requestId = std::move(id);
      out.results.push_back(std::move(result));
    }
    return out;
  };
  EXPECT_EQ(feed->resultsHeld({summaryOf(1, {"a", "b"})}), 0U) << "nothing sent yet";
  finish("a");
  finish("b");  // waits for the interval
  EXPECT_EQ(feed->resultsHeld({summaryOf(1, {"a", "b"})}), 1U) << "the second is still pending";
  executor.advance(RunProgressFeed::kInterval);
  EXPECT_EQ(feed->resultsHeld({summaryOf(1, {"a", "b"})}), 2U);
  // Iteration 1 ended with a skipped request the page never saw; iteration 2 went out whole.
  finish("a", 2);
  executor.advance(RunProgressFeed::kInterval);
  EXPECT_EQ(feed->resultsHeld({summaryOf(1, {"a", "b", "skipped"}), summaryOf(2, {"a"})}), 2U);
  EXPECT_EQ(feed->resultsHeld({summaryOf(1, {"a", "b"}), summaryOf(2, {"a"})}), 3U);
}

}  // namespace
}  // namespace vorlent::bridge
