#pragma once

// Guards the interface against floods of sends (a key held down, a double click): per URL, at
// most one identical request every `duplicatePreventionMs`, and a refusal once the rate in the
// current window reaches `hardLimit` per second. Lives for the whole run, in memory only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "store/executor.h"
#include "store/slice.h"
#include "store/slice_clock.h"

namespace vorlent::engine {

struct RateLimitConfig {
  bool enabled = true;
  std::int64_t duplicatePreventionMs = 500;
  std::int64_t hardLimit = 100;  // requests per second
  std::int64_t windowMs = 1000;
};

struct RateWindow {
  std::int64_t count = 0;
  std::int64_t windowStart = 0;
  std::string lastRequestHash;
  std::int64_t lastRequestTime = 0;
};

struct RateDecision {
  bool allowed = true;
  bool isDuplicate = false;
  std::optional<std::int64_t> retryAfter;  // seconds
  std::optional<std::string> warning;
};

class RequestRateLimiter {
 public:
  static constexpr std::int64_t kCleanupIntervalMs = 60000;

  explicit RequestRateLimiter(store::NowMs nowMs = {}, RateLimitConfig config = {});
  ~RequestRateLimiter();
  RequestRateLimiter(const RequestRateLimiter&) = delete;
  RequestRateLimiter& operator=(const RequestRateLimiter&) = delete;
  RequestRateLimiter(RequestRateLimiter&&) = delete;
  RequestRateLimiter& operator=(RequestRateLimiter&&) = delete;

  // url + "-" + the fingerprint's compact JSON text.
  static std::string hashRequest(std::string_view url, const store::Json& fingerprint);

  RateDecision checkLimit(const std::string& url, const store::Json& fingerprint);
  // Drops windows that began more than two windows ago; the last fingerprints stay.
  void cleanup();
  // Runs `cleanup` every minute on the executor until this limiter goes away.
  void startCleanupTimer(store::Executor& executor);

  [[nodiscard]] RateLimitConfig& config() { return config_; }
  [[nodiscard]] const std::map<std::string, RateWindow, std::less<>>& limits() const {
    return limits_;
  }
  [[nodiscard]] const std::map<std::string, std::string, std::less<>>& lastRequests() const {
    return lastRequests_;
  }

 private:
  void scheduleCleanup();

  store::NowMs nowMs_;
  RateLimitConfig config_;
  std::map<std::string, RateWindow, std::less<>> limits_;
  std::map<std::string, std::string, std::less<>> lastRequests_;
  store::Executor* executor_ = nullptr;
  store::TimerHandle timer_;
};

}  // namespace vorlent::engine
