#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace vorlent::store {

// A delayed task that can be called off. Copies share the same task.
class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<std::atomic<bool>> cancelled)
      : cancelled_(std::move(cancelled)) {}
  void cancel() const {
    if (cancelled_) cancelled_->store(true);
  }
  [[nodiscard]] bool active() const { return cancelled_ && !cancelled_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

// The store thread's loop as the core sees it: the GLib main loop in the shells, a manual loop
// with fake time in tests and the CLI. post() may be called from any thread.
class Executor {
 public:
  virtual ~Executor() = default;
  virtual void post(std::function<void()> task) = 0;
  virtual TimerHandle postDelayed(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

}  // namespace vorlent::store
