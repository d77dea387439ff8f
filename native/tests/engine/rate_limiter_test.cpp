/*
 * Drives the request limiter with a hand-set clock and checks when a send is allowed, refused as a
 * duplicate or refused as too fast. The limiter reads the time through a callback, so a test
 * changes now_ and then calls checkLimit, whose answer depends on earlier sends to the same URL.
 * The cleanup test adds a manual executor, which triggers the timer separately from that clock.
 */
#include "engine/rate_limiter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/manual_executor.h"

namespace vorlent::engine {
namespace {

class RateLimiterTest : public ::testing::Test {
 protected:
  std::int64_t now_ = 1'000'000;
  // The callback captures this and reads now_ at call time, so adding to now_ is enough to move
  // the limiter's time.
  RequestRateLimiter limiter_{[this] { return now_; }};
  const store::Json get_ = {{"method", "GET"}};
  const store::Json post_ = {{"method", "POST"}};
};

TEST_F(RateLimiterTest, HashIsUrlDashCompactJson) {
  // The inner {} becomes a JSON null, not an empty object, which is why the expected text ends in
  // "headers":null.
  EXPECT_EQ(RequestRateLimiter::hashRequest("http://h/x", {{"method", "GET"}, {"headers", {}}}),
            R"(http://h/x-{"method":"GET","headers":null})");
}

TEST_F(RateLimiterTest, SequencesOfSends) {
  struct Step {
    std::int64_t at;  // ms after the first send
    bool post;        // the other fingerprint
    bool allowed;
    bool duplicate;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // In the third case the send at 400 is refused, yet the one at 500 passes: the gap runs from the
  // allowed send at 0, and 500 is outside a limit that 499 is still inside.
  const std::vector<Case> cases = {
      {"identical within 500 ms", {{0, false, true, false}, {499, false, false, true}}},
      {"identical 600 ms apart", {{0, false, true, false}, {600, false, true, false}}},
      {"a refused duplicate does not move the clock",
       {{0, false, true, false}, {400, false, false, true}, {500, false, true, false}}},
      {"different within 10 ms is too fast", {{0, false, true, false}, {5, true, false, false}}},
      {"different 20 ms later", {{0, false, true, false}, {20, true, true, false}}},
      {"new window after a second",
       {{0, false, true, false},
        {20, true, true, false},
        {1100, false, true, false},
        {1105, true, false, false}}},
  };
  for (const auto& c : cases) {
    // A new limiter per case keeps one sequence's sends from affecting the next.
    RequestRateLimiter limiter([this] { return now_; });
    const std::int64_t start = now_;
    for (const auto& step : c.steps) {
      now_ = start + step.at;
      const auto decision = limiter.checkLimit("http://h/x", step.post ? post_ : get_);
      EXPECT_EQ(decision.allowed, step.allowed) << c.what << " at " << step.at;
      EXPECT_EQ(decision.isDuplicate, step.duplicate) << c.what << " at " << step.at;
    }
    now_ = start + 100000;
  }
}

TEST_F(RateLimiterTest, RefusalTexts) {
  EXPECT_TRUE(limiter_.checkLimit("u", get_).allowed);
  const auto duplicate = limiter_.checkLimit("u", get_);
  EXPECT_EQ(duplicate.warning,
            "Duplicate request detected (likely accidental double-click). Please wait a moment.");
  EXPECT_FALSE(duplicate.retryAfter);

  // The last allowed send to "u" was 4 ms ago, and 1000 / 4 gives the 250 req/s in the text.
  now_ += 4;
  const auto fast = limiter_.checkLimit("u", post_);
  EXPECT_FALSE(fast.allowed);
  EXPECT_EQ(fast.retryAfter, 1);
  EXPECT_EQ(
      fast.warning,
      "Extreme request rate detected (250 req/s). This might crash the UI. Please slow down.");

  // Both sends to "v" share one clock value, so the elapsed time is 0 and the rate is reported as
  // Infinity.
  const auto sameInstant = limiter_.checkLimit("v", get_);
  EXPECT_TRUE(sameInstant.allowed);
  const auto unbounded = limiter_.checkLimit("v", post_);
  EXPECT_FALSE(unbounded.allowed);
  EXPECT_NE(unbounded.warning->find("(Infinity req/s)"), std::string::npos);
}

TEST_F(RateLimiterTest, UrlsAreCountedApartAndDisabledAllowsAll) {
  EXPECT_TRUE(limiter_.checkLimit("a", get_).allowed);
  EXPECT_TRUE(limiter_.checkLimit("b", get_).allowed);
  limiter_.config().enabled = false;
  EXPECT_TRUE(limiter_.checkLimit("a", get_).allowed);
  EXPECT_TRUE(limiter_.checkLimit("a", get_).allowed);
}

TEST_F(RateLimiterTest, CleanupDropsOldWindowsEveryMinute) {
  // Advancing the executor does not move now_; the two must be stepped separately. The executor
  // decides when cleanup runs, now_ decides how old a window is.
  store::ManualExecutor executor;
  limiter_.startCleanupTimer(executor);
  limiter_.checkLimit("old", get_);
  now_ += 1500;
  limiter_.checkLimit("recent", get_);
  now_ += 600;  // "old" began 2100 ms ago, "recent" 600 ms ago
  executor.advance(std::chrono::milliseconds(59999));
  EXPECT_EQ(limiter_.limits().size(), 2U) << "not before the minute is up";
  executor.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(limiter_.limits().size(), 1U);
  EXPECT_TRUE(limiter_.limits().contains("recent"));
  EXPECT_EQ(limiter_.lastRequests().size(), 2U) << "fingerprints are kept";
  now_ += 5000;
  executor.advance(std::chrono::milliseconds(60000));
  EXPECT_TRUE(limiter_.limits().empty()) << "the timer keeps running";
}

}  // namespace
}  // namespace vorlent::engine
