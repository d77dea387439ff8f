#pragma once

// The store thread of a command-line run: the calling thread, which runs tasks as they come due
// on the real clock and sleeps in between, so replies posted by the transport's I/O thread wake
// it at once.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "store/executor.h"
#include "store/timed_tasks.h"

namespace vorlent::app {

class LoopExecutor : public store::Executor {
 public:
  using Clock = std::chrono::steady_clock;

  void post(std::function<void()> task) override {
    postDelayed(std::chrono::milliseconds(0), std::move(task));
  }

  store::TimerHandle postDelayed(std::chrono::milliseconds delay,
                                 std::function<void()> task) override {
    store::TimerHandle handle;
    {
      const std::lock_guard lock(mutex_);
      handle = tasks_.add(Clock::now() + delay, std::move(task));
    }
    changed_.notify_one();
    return handle;
  }

  // Runs tasks on this thread until `done` holds after one of them.
  template <typename Predicate>
  void runUntil(Predicate done) {
    while (!done()) {
      Tasks::Task task;
      {
        std::unique_lock lock(mutex_);
        for (;;) {
          if (!tasks_.empty() && tasks_.nextDue() <= Clock::now()) break;
          if (tasks_.empty()) {
            changed_.wait(lock);
          } else {
            changed_.wait_until(lock, tasks_.nextDue());
          }
        }
        task = tasks_.takeNext();
      }
      task.runUnlessCancelled();
    }
  }

 private:
  using Tasks = store::TimedTasks<Clock::time_point>;

  std::mutex mutex_;
  std::condition_variable changed_;
  Tasks tasks_;
};

}  // namespace vorlent::app
