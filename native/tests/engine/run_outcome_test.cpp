/*
 * Checks how the summaries of several run iterations are merged into one and how the closing
 * notice is worded. The helper builds an iteration with predictable counts and times,
 * combineRunSummaries adds them up, and runNotice picks a level and text from a summary and the
 * iteration counts.
 */
#include "engine/run_outcome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlent::engine {
namespace {

RunSummary iteration(int number, int passed, int failed, int skipped = 0,
                     RunStatus status = RunStatus::Completed) {
  RunSummary summary;
  summary.totalRequests = 2;
  summary.completedRequests = passed;
  summary.failedRequests = failed;
  summary.skippedRequests = skipped;
  // A failure turns the default Completed into Failed, but an explicitly passed status such as
  // Stopped is kept.
  summary.status = failed > 0 && status == RunStatus::Completed ? RunStatus::Failed : status;
  summary.iteration = number;
  summary.startTime = number * 100;
  summary.endTime = number * 100 + 10;
  summary.totalDuration = 10;
  for (int i = 0; i < passed + failed + skipped; ++i) {
    RequestResult result;
    // The id carries the iteration number, so the last merged result shows whether results were
    // appended in order.
    result.requestId = std::to_string(number);
    summary.results.push_back(result);
  }
  return summary;
}

TEST(RunOutcome, IterationsAddUpToOneSummary) {
  const auto combined =
      combineRunSummaries({iteration(1, 2, 0), iteration(2, 1, 1), iteration(3, 2, 0)}, 3);
  ASSERT_TRUE(combined);
  EXPECT_EQ(combined->totalRequests, 6);
  EXPECT_EQ(combined->completedRequests, 5);
  EXPECT_EQ(combined->failedRequests, 1);
  EXPECT_EQ(combined->results.size(), 6U);
  EXPECT_EQ(combined->results.back().requestId, "3");
  EXPECT_EQ(combined->startTime, 100);
  EXPECT_EQ(combined->endTime, 310);
  // Durations are summed, 3 times 10, and not taken from the span of 100 to 310, so gaps between
  // iterations are left out.
  EXPECT_EQ(combined->totalDuration, 30);
  EXPECT_EQ(combined->status, RunStatus::Failed);
  EXPECT_EQ(combined->iteration, 3);

  // A stop in any iteration makes the whole run stopped; none at all is no summary.
  EXPECT_EQ(combineRunSummaries({iteration(1, 2, 0), iteration(2, 0, 0, 2, RunStatus::Stopped)}, 3)
                ->status,
            RunStatus::Stopped);
  EXPECT_FALSE(combineRunSummaries({}, 1));
}

TEST(RunOutcome, TheNoticeSaysHowTheRunEnded) {
  struct Case {
    RunSummary combined;
    int asked;
    int ran;
    std::string level;
    std::string text;
  };
  // The planned total is raised to 6 for three iterations of two requests, although only one
  // iteration ran.
  auto stoppedOfSix = iteration(1, 1, 0, 1, RunStatus::Stopped);
  stoppedOfSix.totalRequests = 6;
  auto allOfFour = iteration(1, 4, 0);
  allOfFour.totalRequests = 4;
  // The number asked for decides whether iterations are mentioned, and the number run is what gets
  // printed: asked 3 and ran 1 gives "across 1 iteration(s)", while asked 1 and ran 1 says
  // nothing.
  const std::vector<Case> cases = {
      {iteration(1, 2, 0), 1, 1, "success",
       "Collection run completed successfully! All 2 requests passed."},
      {allOfFour, 2, 2, "success",
       "Collection run completed successfully! All 4 requests passed across 2 iteration(s)."},
      {iteration(1, 1, 0, 1, RunStatus::Stopped), 1, 1, "info",
       "Collection run stopped. 1 of 2 requests completed."},
      {stoppedOfSix, 3, 1, "info",
       "Collection run stopped. 1 of 6 requests completed across 1 iteration(s)."},
      {iteration(1, 1, 1), 1, 1, "warning",
       "Collection run completed with 1 failed requests out of 2."},
  };
  for (const auto& c : cases) {
    const auto notice = runNotice(c.combined, c.asked, c.ran);
    EXPECT_EQ(notice.level, c.level) << c.text;
    EXPECT_EQ(notice.text, c.text);
  }
}

}  // namespace
}  // namespace vorlent::engine
