#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "store/executor.h"

namespace vorlent::store {

// A loop driven by hand: tasks run only in runPending()/advance(), and time moves only when
// told, so tests of timers are exact and the CLI can run the store without a GUI loop.
class ManualExecutor : public Executor {
 public:
  void post(std::function<void()> task) override { postDelayed(std::chrono::milliseconds(0), std::move(task)); }

  TimerHandle postDelayed(std::chrono::milliseconds delay, std::function<void()> task) override {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(mutex_);
    queue_.emplace(Key{now_ + delay, nextSeq_++}, Task{std::move(task), cancelled});
    return TimerHandle(cancelled);
  }

  // Runs every task due at the current time, including ones they post for now.
  std::size_t runPending() { return runUntil(now_); }

  // Moves time forward, running due tasks in time order.
  std::size_t advance(std::chrono::milliseconds by) { return runUntil(now_ + by); }

  [[nodiscard]] std::chrono::milliseconds now() const { return now_; }
  [[nodiscard]] bool idle() {
    std::lock_guard lock(mutex_);
    return queue_.empty();
  }

 private:
  struct Key {
    std::chrono::milliseconds due;
    std::uint64_t seq;
    bool operator<(const Key& other) const {
      return due != other.due ? due < other.due : seq < other.seq;
    }
  };
  struct Task {
    std::function<void()> run;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };

  std::size_t runUntil(std::chrono::milliseconds until) {
    std::size_t ran = 0;
    for (;;) {
      Task task;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty() || until < queue_.begin()->first.due) break;
        now_ = std::max(now_, queue_.begin()->first.due);
        task = std::move(queue_.begin()->second);
        queue_.erase(queue_.begin());
      }
      if (!task.cancelled->load()) {
        task.run();
        ++ran;
      }
    }
    now_ = std::max(now_, until);
    return ran;
  }

  std::mutex mutex_;
  std::map<Key, Task> queue_;
  std::chrono::milliseconds now_{0};
  std::uint64_t nextSeq_ = 0;
};

}  // namespace vorlent::store
