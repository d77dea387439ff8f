#include "store/background_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorlent::store {
namespace {

// A disk that takes its time: every write waits until the test lets it go.
struct SlowDisk {
  std::mutex mutex;
  std::vector<std::string> written;
  std::atomic<bool> open{false};
  bool fail = false;

  Status write(const std::string& text) {
    while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard lock(mutex);
    if (fail) return Status::failure("No space left on device");
    written.push_back(text);
    return okStatus();
  }
};

TEST(BackgroundWriter, WritesOnlyTheNewestTextOnceTheDiskIsFree) {
  SlowDisk disk;
  BackgroundWriter writer([&](const std::string& text) { return disk.write(text); });
  writer.submit("first");  // taken by the writer, held by the slow disk
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (int i = 0; i < 50; ++i) writer.submit("text " + std::to_string(i));
  disk.open = true;
  ASSERT_TRUE(writer.drain().ok());
  std::lock_guard lock(disk.mutex);
  ASSERT_FALSE(disk.written.empty());
  EXPECT_EQ(disk.written.back(), "text 49");
  EXPECT_LE(disk.written.size(), 3U) << "texts replaced while waiting are never written";
}

TEST(BackgroundWriter, DrainReportsAFailedWriteAndStoppingWritesWhatWaits) {
  SlowDisk disk;
  disk.open = true;
  {
    BackgroundWriter writer([&](const std::string& text) { return disk.write(text); });
    disk.fail = true;
    writer.submit("lost");
    const Status failed = writer.drain();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.message(), "No space left on device");
    disk.fail = false;
    writer.submit("kept");
  }  // stopping must not drop the text still waiting
  std::lock_guard lock(disk.mutex);
  ASSERT_EQ(disk.written.size(), 1U);
  EXPECT_EQ(disk.written.back(), "kept");
}

}  // namespace
}  // namespace vorlent::store
