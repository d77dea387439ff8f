#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>

#include "store/executor.h"
#include "store/timed_tasks.h"

namespace vorlent::store {

// A loop driven by hand: tasks run only in runPending()/advance(), and time moves only when
// told, so tests of timers are exact and the CLI can run the store without a GUI loop.
class ManualExecutor : public Executor {
 public:
  void post(std::function<void()> task) override {
    postDelayed(std::chrono::milliseconds(0), std::move(task));
  }

  TimerHandle postDelayed(std::chrono::milliseconds delay, std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    return tasks_.add(now_ + delay, std::move(task));
  }

  // Runs every task due at the current time, including ones they post for now.
  std::size_t runPending() { return runUntil(now_); }

  // Moves time forward, running due tasks in time order.
  std::size_t advance(std::chrono::milliseconds by) { return runUntil(now_ + by); }

  [[nodiscard]] std::chrono::milliseconds now() const { return now_; }
  [[nodiscard]] bool idle() {
    std::lock_guard lock(mutex_);
    return tasks_.empty();
  }

 private:
  using Tasks = TimedTasks<std::chrono::milliseconds>;

  std::size_t runUntil(std::chrono::milliseconds until) {
    std::size_t ran = 0;
    for (;;) {
      Tasks::Task task;
      {
        std::lock_guard lock(mutex_);
        if (tasks_.empty() || until < tasks_.nextDue()) break;
        now_ = std::max(now_, tasks_.nextDue());
        task = tasks_.takeNext();
      }
      if (task.runUnlessCancelled()) ++ran;
    }
    now_ = std::max(now_, until);
    return ran;
  }

  std::mutex mutex_;
  Tasks tasks_;
  std::chrono::milliseconds now_{0};
};

}  // namespace vorlent::store
