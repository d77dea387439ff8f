#pragma once

// The store thread of a command-line run: the calling thread, which runs tasks as they come due
// on the real clock and sleeps in between, so replies posted by the transport's I/O thread wake
// it at once.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "store/executor.h"

namespace vorlent::app {

class LoopExecutor : public store::Executor {
 public:
  using Clock = std::chrono::steady_clock;

  void post(std::function<void()> task) override {
    postDelayed(std::chrono::milliseconds(0), std::move(task));
  }

  store::TimerHandle postDelayed(std::chrono::milliseconds delay,
                                 std::function<void()> task) override {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    {
      const std::lock_guard lock(mutex_);
      queue_.emplace(Key{Clock::now() + delay, nextSeq_++}, Task{std::move(task), cancelled});
    }
    changed_.notify_one();
    return store::TimerHandle(cancelled);
  }

  // Runs tasks on this thread until `done` holds after one of them.
  template <typename Predicate>
  void runUntil(Predicate done) {
    while (!done()) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        for (;;) {
          if (!queue_.empty() && queue_.begin()->first.due <= Clock::now()) break;
          if (queue_.empty()) {
            changed_.wait(lock);
          } else {
            changed_.wait_until(lock, queue_.begin()->first.due);
          }
        }
        task = std::move(queue_.begin()->second);
        queue_.erase(queue_.begin());
      }
      if (!task.cancelled->load()) task.run();
    }
  }

 private:
  struct Key {
    Clock::time_point due;
    std::uint64_t seq;
    bool operator<(const Key& other) const {
      return due != other.due ? due < other.due : seq < other.seq;
    }
  };
  struct Task {
    std::function<void()> run;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<Key, Task> queue_;
  std::uint64_t nextSeq_ = 0;
};

}  // namespace vorlent::app
