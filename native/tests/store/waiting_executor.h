#pragma once

// The hand-driven loop for tests whose tasks arrive from other threads (a transport's I/O
// thread, a worker): instead of polling, the test sleeps until something is posted, or until
// a callback that answers on another thread wakes it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include "store/manual_executor.h"

namespace vorlent::store::testing {

class WaitingExecutor : public ManualExecutor {
 public:
  TimerHandle postDelayed(std::chrono::milliseconds delay, std::function<void()> task) override {
    TimerHandle handle = ManualExecutor::postDelayed(delay, std::move(task));
    wake();
    return handle;
  }

  // Lets pumpUntil() look at its condition again.
  void wake() {
    {
      const std::lock_guard lock(mutex_);
      ++wakes_;
    }
    woken_.notify_all();
  }

  // Runs due tasks until `done` holds, waiting between rounds for the next post or wake. Gives
  // up only when nothing happens for a long while, which means a hang, not a slow machine.
  template <typename Predicate>
  bool pumpUntil(Predicate done) {
    for (;;) {
      std::uint64_t seen = 0;
      {
        const std::lock_guard lock(mutex_);
        seen = wakes_;
      }
      runPending();
      if (done()) return true;
      std::unique_lock lock(mutex_);
      if (!woken_.wait_for(lock, std::chrono::seconds(30), [&] { return wakes_ != seen; })) {
        return false;
      }
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  std::uint64_t wakes_ = 0;
};

}  // namespace vorlent::store::testing
