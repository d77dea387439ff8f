/*
 * Decides whether a send may go out, from two maps keyed by URL: the current window and the last
 * fingerprint. A check first refuses a quick identical repeat, then opens or restarts a window,
 * and last measures the rate inside it. Only allowed requests are counted. A repeating timer drops
 * old windows.
 */
#include "engine/rate_limiter.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace vorlent::engine {

RequestRateLimiter::RequestRateLimiter(store::NowMs nowMs, RateLimitConfig config)
    : nowMs_(store::orSystemClock(std::move(nowMs))), config_(config) {}

RequestRateLimiter::~RequestRateLimiter() {
  // The pending callback captures `this`, so it must not outlive the limiter.
  timer_.cancel();
}

std::string RequestRateLimiter::hashRequest(std::string_view url, const store::Json& fingerprint) {
  std::string out(url);
  out += '-';
  // The replace handler keeps invalid UTF-8 in the fingerprint from throwing.
  out += fingerprint.dump(-1, ' ', false, store::Json::error_handler_t::replace);
  return out;
}

RateDecision RequestRateLimiter::checkLimit(const std::string& url,
                                            const store::Json& fingerprint) {
  if (!config_.enabled) return {};
  const std::int64_t now = nowMs_();
  std::string hash = hashRequest(url, fingerprint);
  const auto window = limits_.find(url);
  const auto last = lastRequests_.find(url);
  // With the default 500 ms, a repeat 400 ms after the last allowed send is refused and one at 500
  // ms is not. A refusal leaves `lastRequestTime` alone, so repeated clicks do not extend the
  // wait.
  if (last != lastRequests_.end() && last->second == hash && window != limits_.end() &&
      now - window->second.lastRequestTime < config_.duplicatePreventionMs) {
    RateDecision refused;
    refused.allowed = false;
    refused.isDuplicate = true;
    refused.warning =
        "Duplicate request detected (likely accidental double-click). Please wait a moment.";
    return refused;
  }
  lastRequests_[url] = hash;
  if (window == limits_.end()) {
    limits_.emplace(url, RateWindow{1, now, std::move(hash), now});
    return {};
  }
  RateWindow& record = window->second;
  const std::int64_t elapsed = now - record.windowStart;
  // Exactly `windowMs` still belongs to the old window.
  if (elapsed > config_.windowMs) {
    record = RateWindow{1, now, std::move(hash), now};
    return {};
  }
  // No time at all since the window began is an unbounded rate.
  const double rate =
      elapsed <= 0 ? INFINITY
                   : static_cast<double>(record.count) / static_cast<double>(elapsed) * 1000.0;
  // `count` excludes the current request. With 50 counted after 400 ms the rate is 125 per second,
  // which is refused at the default limit of 100; the remaining 0.6 s is rounded up to a
  // `retryAfter` of 1.
  if (rate >= static_cast<double>(config_.hardLimit)) {
    RateDecision refused;
    refused.allowed = false;
    const double left = static_cast<double>(config_.windowMs - elapsed) / 1000.0;
    refused.retryAfter = static_cast<std::int64_t>(std::ceil(left));
    const std::string shown =
        std::isinf(rate) ? "Infinity" : std::to_string(static_cast<std::int64_t>(std::floor(rate)));
    refused.warning = "Extreme request rate detected (" + shown +
                      " req/s). This might crash the UI. Please slow down.";
    return refused;
  }
  record.count += 1;
  record.lastRequestHash = std::move(hash);
  record.lastRequestTime = now;
  return {};
}

void RequestRateLimiter::cleanup() {
  const std::int64_t now = nowMs_();
  std::erase_if(limits_, [&](const auto& item) {
    return now - item.second.windowStart > 2 * config_.windowMs;
  });
}

void RequestRateLimiter::startCleanupTimer(store::Executor& executor) {
  // Cancelling first keeps a second call from leaving two timers running. The executor is kept by
  // pointer and must stay alive while the timer is in use.
  timer_.cancel();
  executor_ = &executor;
  scheduleCleanup();
}

void RequestRateLimiter::scheduleCleanup() {
  timer_ = executor_->postDelayed(std::chrono::milliseconds(kCleanupIntervalMs), [this] {
    // Each run posts the next one, because `postDelayed` is used for a single shot.
    cleanup();
    scheduleCleanup();
  });
}

}  // namespace vorlent::engine
