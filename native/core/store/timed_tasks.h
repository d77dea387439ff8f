#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "store/executor.h"

namespace vorlent::store {

// The queue behind the loops that run posted tasks themselves (fake time in tests, the real
// clock on the command line): tasks in due order, ties in posting order, each callable off
// through its TimerHandle. The owner guards it with its own lock.
template <typename Due>
class TimedTasks {
 public:
  struct Task {
    std::function<void()> run;
    std::shared_ptr<std::atomic<bool>> cancelled;
    // A cancelled task is dropped when its turn comes rather than searched for at cancel().
    bool runUnlessCancelled() const {
      if (cancelled->load()) return false;
      run();
      return true;
    }
  };

  TimerHandle add(Due due, std::function<void()> run) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    queue_.emplace(Key{due, nextSeq_++}, Task{std::move(run), cancelled});
    return TimerHandle(std::move(cancelled));
  }

  [[nodiscard]] bool empty() const { return queue_.empty(); }
  // Only when not empty().
  [[nodiscard]] Due nextDue() const { return queue_.begin()->first.due; }
  // Only when not empty().
  Task takeNext() {
    Task task = std::move(queue_.begin()->second);
    queue_.erase(queue_.begin());
    return task;
  }

 private:
  struct Key {
    Due due;
    std::uint64_t seq;
    bool operator<(const Key& other) const {
      return due != other.due ? due < other.due : seq < other.seq;
    }
  };

  std::map<Key, Task> queue_;
  std::uint64_t nextSeq_ = 0;
};

}  // namespace vorlent::store
