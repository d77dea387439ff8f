#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

namespace vorlent::store {

// Milliseconds since the Unix epoch. Slices that stamp "now" take one of these so that tests
// can fix the time.
using NowMs = std::function<std::int64_t()>;

inline std::int64_t systemNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

inline NowMs orSystemClock(NowMs nowMs) {
  return nowMs ? std::move(nowMs) : NowMs(systemNowMs);
}

}  // namespace vorlent::store
