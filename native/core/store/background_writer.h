#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/result.h"

namespace vorlent::store {

// Writes texts on a thread of its own, so that a slow disk never holds up the thread that
// changes the state. A text submitted while another is being written replaces any text still
// waiting: only the newest one is written next.
class BackgroundWriter {
 public:
  using Write = std::function<Status(const std::string&)>;

  explicit BackgroundWriter(Write write);
  // Writes what is still waiting, then stops.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  void submit(std::string text);

  // Waits until nothing waits or is being written; answers how the last write went.
  Status drain();

 private:
  void run();

  Write write_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> pending_;
  bool writing_ = false;
  bool stopping_ = false;
  Status last_ = okStatus();
  std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace vorlent::store
