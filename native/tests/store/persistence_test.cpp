/*
 * Tests how the store's state is written to storage and read back. The calls have a fixed order:
 * `restore` reads the stored value, `markRestoreComplete` opens the gate for writing, and from
 * then on dispatched changes are written when the executor runs or on `flush`. Most tests use
 * storage in memory that can be told to fail, and one goes through real files. The rule behind
 * many of them is that a stored value which can't be read must be kept aside before anything
 * replaces it.
 */
#include "store/persistence.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_slices.h"
#include "platform/temp_dir.h"
#include "store/manual_executor.h"
#include "store/storage_persist_target.h"

namespace vorlent::store {
namespace {

using testing::MemoryTarget;

// Nothing runs by itself here: scheduled work waits in `executor` until a test calls `runPending`
// or `advance`.
class PersistenceTest : public ::testing::Test {
 protected:
  // Kept apart from the set-up of the fixture so that a test can first put a value into `target`
  // or switch on a failure.
  void start() {
    store = testing::makeStore();
    persistence = std::make_unique<Persistence>(
        *store, target, executor, [this](const std::string& level, const std::string& m) {
          notices.push_back(level + ": " + m);
        });
  }
  // Needs a value in the target, either set by the test or written before, since the optional is
  // read without a check.
  Json stored() const { return Json::parse(*target->value); }

  std::shared_ptr<MemoryTarget> target = std::make_shared<MemoryTarget>();
  ManualExecutor executor;
  std::unique_ptr<Store> store;
  std::unique_ptr<Persistence> persistence;
  std::vector<std::string> notices;
};

TEST_F(PersistenceTest, StoredValueHoldsEachSliceAsJsonTextThenPersistMarker) {
  start();
  persistence->restore();
  persistence->markRestoreComplete();
  // Sent after the gate is open, so running the executor once is enough for the write.
  store->dispatch({"ui/set", {{"theme", "dark"}}});
  executor.runPending();

  ASSERT_EQ(target->writes.size(), 1U);
  const Json value = stored();
  std::vector<std::string> keys;
  for (const auto& item : value.items()) keys.push_back(item.key());
  // `makeStore` has five slices. `responseBodyCache` is made with `persisted` false, so four
  // remain, followed by the marker.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"request", "collection", "ui", "workspaceSync", "_persist"}))
      << "slice order, in-memory slices left out, marker last";
  ASSERT_TRUE(value["ui"].is_string());
  // Each slice is a JSON text inside the JSON object, so it has to be parsed a second time.
  EXPECT_EQ(Json::parse(value["ui"].get<std::string>())["theme"], "dark");
  EXPECT_EQ(value["_persist"], R"({"version":-1,"rehydrated":true})");
  // Whether a sync is running has no meaning after a restart, so that member is left out of the
  // stored text.
  EXPECT_FALSE(Json::parse(value["workspaceSync"].get<std::string>()).contains("syncInProgress"));
}

TEST_F(PersistenceTest, BackgroundWritesLandByFlushAndFailuresSurfaceThere) {
  start();
  persistence->writeInBackground();
  persistence->restore();
  persistence->markRestoreComplete();
  for (const char* theme : {"dark", "light", "dark"}) {
    store->dispatch({"ui/set", {{"theme", theme}}});
    // Run inside the loop, so that each theme makes a batch of its own. The record of the last one
    // must be the one that stands after the flush.
    executor.runPending();
  }
  // With background writing, `runPending` does not promise that a write has landed. The target is
  // read only after `flush` has returned.
  ASSERT_TRUE(persistence->flush().ok());
  EXPECT_EQ(Json::parse(stored()["ui"].get<std::string>())["theme"], "dark");

  target->failWrites = true;
  store->dispatch({"ui/set", {{"theme", "light"}}});
  executor.runPending();
  // The write failed away from the caller, so `flush` is where the error comes out, with the
  // message of the storage.
  const Status failed = persistence->flush();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.message(), "No space left on device");
  target->failWrites = false;
  ASSERT_TRUE(persistence->flush().ok()) << "the failed record is written again";
  EXPECT_EQ(Json::parse(stored()["ui"].get<std::string>())["theme"], "light");
}

TEST_F(PersistenceTest, NothingIsWrittenBeforeTheRestoreIsComplete) {
  target->value = R"({"ui":"{\"theme\":\"dark\"}"})";
  start();
  store->dispatch({"request/set", {{"url", "http://a"}}});
  persistence->restore();
  store->dispatch({"request/set", {{"url", "http://b"}}});
  // Long enough for delayed work to come due, so an empty list of writes shows that the gate held
  // it back and not that it was still waiting.
  executor.advance(std::chrono::seconds(10));
  EXPECT_TRUE(target->writes.empty());

  persistence->markRestoreComplete();
  executor.runPending();
  EXPECT_EQ(target->writes.size(), 1U) << "changes held at the gate are written once it opens";
}

TEST_F(PersistenceTest, RestoreKeepsSlicesChangedBeforeItAndResetsSyncState) {
  // Three slices are stored: one that the test changes before the restore, one it leaves alone,
  // and one with the state of a sync that failed.
  target->value = Json{{"request", R"({"url":"stored"})"},
                       {"ui", R"({"theme":"dark"})"},
                       {"workspaceSync", R"({"autosaveState":"ERROR","autosaveError":"x"})"},
                       {"_persist", R"({"version":-1,"rehydrated":true})"}}
                      .dump();
  start();
  // Changed before the restore, so this newer value must win over "stored". The `ui` slice was not
  // touched and takes its stored theme.
  store->dispatch({"request/set", {{"url", "typed at start"}}});
  EXPECT_EQ(persistence->restore(), RestoreOutcome::Restored);
  EXPECT_TRUE(store->rehydrated());
  const Json state = store->snapshot();
  EXPECT_EQ(state["request"]["url"], "typed at start");
  EXPECT_EQ(state["ui"]["theme"], "dark");
  // The old error belongs to an earlier run: ERROR goes back to CLEAN and the error text to null.
  EXPECT_EQ(
      state["workspaceSync"],
      (Json{{"autosaveState", "CLEAN"}, {"autosaveError", nullptr}, {"syncInProgress", false}}));
  EXPECT_EQ(state["_persist"]["rehydrated"], true);
}

TEST_F(PersistenceTest, OnlyChangedSlicesAreSerialisedAgainAndBatchesCoalesce) {
  start();
  persistence->restore();
  persistence->markRestoreComplete();
  store->dispatch({"ui/set", {{"theme", "dark"}}});
  executor.runPending();
  const auto afterFirst = persistence->serialiseCount();
  EXPECT_EQ(afterFirst, 4U) << "the first write serialises every persisted slice";

  // Five changes without running the executor in between fall into one batch, so only the last
  // url, "4", is written.
  for (int i = 0; i < 5; ++i) store->dispatch({"request/set", {{"url", std::to_string(i)}}});
  executor.runPending();
  EXPECT_EQ(target->writes.size(), 2U) << "one write per batch";
  // The count goes from 4 to 5. The texts of the other three slices are used again from the first
  // write.
  EXPECT_EQ(persistence->serialiseCount(), afterFirst + 1) << "only `request` changed";
  EXPECT_EQ(Json::parse(stored()["request"].get<std::string>())["url"], "4");
}

TEST_F(PersistenceTest, FailedWriteIsRetriedWithTheNextChange) {
  start();
  persistence->restore();
  persistence->markRestoreComplete();
  target->failWrites = true;
  store->dispatch({"ui/set", {{"theme", "dark"}}});
  executor.runPending();
  target->failWrites = false;
  // No further change is dispatched, so the flush itself has to write the record that failed.
  EXPECT_TRUE(persistence->flush().ok());
  EXPECT_EQ(Json::parse(stored()["ui"].get<std::string>())["theme"], "dark");
}

// One stored text that can't be restored, with the outcome that `restore` should report for it.
struct DamagedCase {
  const char* what;
  std::string stored;
  RestoreOutcome outcome;
};

class DamagedValueTest : public PersistenceTest,
                         public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedValueTest, IsKeptAsideBeforeAnythingOverwritesIt) {
  target->value = GetParam().stored;
  start();
  EXPECT_EQ(persistence->restore(), GetParam().outcome);
  // The text must be kept exactly as it was stored, and only once.
  ASSERT_EQ(target->keptAside, std::vector<std::string>{GetParam().stored});
  ASSERT_EQ(notices.size(), 1U);
  persistence->markRestoreComplete();
  store->dispatch({"ui/set", {{"theme", "dark"}}});
  executor.runPending();
  // Once the old text has been kept aside, writing goes on as usual.
  EXPECT_EQ(target->writes.size(), 1U);
}

// Each case breaks at a different depth: the outer text is cut off, the outer value is a list, a
// member is an object instead of a text, and a member is a text that does not parse.
INSTANTIATE_TEST_SUITE_P(
    Persistence, DamagedValueTest,
    ::testing::Values(DamagedCase{"not JSON", "{\"ui\":", RestoreOutcome::Unreadable},
                      DamagedCase{"not an object", "[1,2]", RestoreOutcome::Unreadable},
                      DamagedCase{"member not a JSON text", R"({"ui":{"theme":"dark"}})",
                                  RestoreOutcome::Unreadable},
                      DamagedCase{"member text broken", R"({"ui":"{oops"})",
                                  RestoreOutcome::Unreadable}));

// The same through the real storage folder: the storage layer passes over such files as
// "nothing stored", which must not let the first write replace them unseen.
TEST_F(PersistenceTest, DamagedFileOnDiskIsKeptAsideAndOutlivesTheNextWrite) {
  // In the first case the byte C3 opens a two-byte character and the text ends there. In the
  // second it is followed by "(", which can't continue it. The others are valid JSON but not an
  // object.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut inside a multi-byte character", "{\"ui\":\"{\\\"theme\\\":\\\"caf\xC3"},
      {"a broken character inside a complete record", "{\"ui\":\"{\\\"theme\\\":\\\"\xC3(\\\"}\"}"},
      {"an array", "[1,2,3]"},
      {"a string", "\"x\""},
      {"a number", "42"},
      {"null after white space", "\n null"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, since the fixed clock below gives every kept file the same name.
    platform::testing::TempDir dir;
    const std::filesystem::path valueFile = dir.path() / "storage" / "persist_root.json";
    std::filesystem::create_directories(valueFile.parent_path());
    platform::testing::writeBytes(valueFile, c.bytes);
    notices.clear();
    store = testing::makeStore();
    // Local to the loop, so it is gone before the next round replaces the store it refers to. The
    // clock always returns 1234, which makes the name of the kept file predictable.
    Persistence onDisk(*store,
                       std::make_shared<StoragePersistTarget>(
                           std::make_shared<platform::KeyValueStorage>(dir.path()),
                           [] { return std::int64_t{1234}; }),
                       executor, [this](const std::string& level, const std::string& m) {
                         notices.push_back(level + ": " + m);
                       });

    EXPECT_EQ(onDisk.restore(), RestoreOutcome::Unreadable) << c.what;
    const std::filesystem::path kept = dir.path() / "storage" / "persist_root.unreadable-1234.json";
    ASSERT_EQ(notices.size(), 1U) << c.what;
    EXPECT_EQ(notices.front(), "warning: Your saved data could not be read and was kept aside in " +
                                   kept.string() + ". Vorlent starts without it.")
        << c.what;

    onDisk.markRestoreComplete();
    store->dispatch({"ui/set", {{"theme", "dark"}}});
    executor.runPending();
    ASSERT_TRUE(onDisk.flush().ok()) << c.what;
    // Read from the file itself, to show that the new record took the place of the damaged one on
    // disk.
    const Json written = Json::parse(platform::testing::readBytes(valueFile));
    EXPECT_EQ(Json::parse(written["ui"].get<std::string>())["theme"], "dark") << c.what;
    ASSERT_TRUE(std::filesystem::exists(kept)) << c.what;
    // Compared as raw bytes, because some of these contents are not valid UTF-8 and must not be
    // repaired on the way.
    EXPECT_EQ(platform::testing::readBytes(kept), c.bytes) << c.what;
  }
}

TEST_F(PersistenceTest, ValueThatCannotBeReadOrKeptSafeIsNeverOverwritten) {
  // Two ways to the same outcome: the value can't be read at all, or it is read and found broken
  // but can't be kept aside. In both, writing must stay blocked even after the gate is opened.
  for (const bool readFails : {true, false}) {
    target = std::make_shared<MemoryTarget>();
    target->value = "garbage";
    target->failReads = readFails;
    target->failKeepAside = !readFails;
    notices.clear();
    start();
    EXPECT_EQ(persistence->restore(), RestoreOutcome::ReadFailed);
    persistence->markRestoreComplete();
    store->dispatch({"ui/set", {{"theme", "dark"}}});
    executor.runPending();
    // The dispatched change can't be stored, and `flush` has to say so instead of reporting
    // success.
    EXPECT_FALSE(persistence->flush().ok());
    EXPECT_TRUE(target->writes.empty());
    EXPECT_EQ(*target->value, "garbage");
    EXPECT_EQ(notices.size(), 1U) << "the user is told once";
  }
}

}  // namespace
}  // namespace vorlent::store
