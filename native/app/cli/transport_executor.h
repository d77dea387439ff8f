#pragma once

// The store thread of a command-line run is the transport's own I/O thread: the run's loop, the
// cookie jar and the sends then share one thread, as a single-process fetcher does, and no
// reply waits for another thread to be scheduled.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "store/executor.h"
#include "transport/transport.h"

namespace vorlent::app {

class TransportExecutor : public store::Executor {
 public:
  explicit TransportExecutor(transport::Transport& transport) : transport_(transport) {}

  void post(std::function<void()> task) override { transport_.post(std::move(task)); }

  store::TimerHandle postDelayed(std::chrono::milliseconds delay,
                                 std::function<void()> task) override {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    transport_.post(
        [cancelled, task = std::move(task)] {
          if (!cancelled->load()) task();
        },
        delay);
    return store::TimerHandle(std::move(cancelled));
  }

 private:
  transport::Transport& transport_;
};

}  // namespace vorlent::app
