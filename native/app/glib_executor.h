#pragma once

#include "store/executor.h"

namespace vorlent::app {

// Runs the core's tasks on the thread-default GLib main context (the store thread in both
// shells). post() may be called from any thread.
class GlibExecutor : public store::Executor {
 public:
  void post(std::function<void()> task) override;
  store::TimerHandle postDelayed(std::chrono::milliseconds delay, std::function<void()> task) override;
};

}  // namespace vorlent::app
