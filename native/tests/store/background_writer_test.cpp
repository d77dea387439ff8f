#include "store/background_writer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace vorlent::store {
namespace {

// A disk that takes its time: every write waits until the test opens the disk, and the test can
// wait until a write has arrived.
struct SlowDisk {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> written;
  int arrived = 0;
  bool open = false;
  bool fail = false;

  Status write(const std::string& text) {
    std::unique_lock lock(mutex);
    ++arrived;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
    if (fail) return Status::failure("No space left on device");
    written.push_back(text);
    return okStatus();
  }

  void waitForWrites(int count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return arrived >= count; });
  }

  void openUp() {
    {
      const std::lock_guard lock(mutex);
      open = true;
    }
    changed.notify_all();
  }
};

TEST(BackgroundWriter, WritesOnlyTheNewestTextOnceTheDiskIsFree) {
  SlowDisk disk;
  BackgroundWriter writer([&](const std::string& text) { return disk.write(text); });
  writer.submit("first");
  disk.waitForWrites(1);  // the writer holds "first" at the slow disk
  for (int i = 0; i < 50; ++i) writer.submit("text " + std::to_string(i));
  disk.openUp();
  ASSERT_TRUE(writer.drain().ok());
  const std::lock_guard lock(disk.mutex);
  EXPECT_EQ(disk.written, (std::vector<std::string>{"first", "text 49"}))
      << "texts replaced while waiting are never written";
}

TEST(BackgroundWriter, DrainReportsAFailedWriteAndStoppingWritesWhatWaits) {
  SlowDisk disk;
  disk.openUp();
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
