/*
 * Tests sanitizeKey and KeyValueStorage against a real temporary folder, with reads, writes and
 * renames passing through a StorageIo subclass that can be told to fail. Tests seed damaged,
 * legacy or leftover files directly with put, then drive the storage through get, set, read and
 * remove and inspect both the answer and the files left behind. Retry waits are collected in a
 * list instead of slept through, so schedules can be compared exactly.
 */
#include "platform/kv_storage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace vorlent::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Dots are replaced only at the start of a key. In "../../etc/passwd" the first two dots and every
// slash become underscores while the second pair of dots stays, which gives "___.._etc_passwd".
TEST(SanitizeKey, MapsEveryUnsafeCharacter) {
  const struct {
    // A std::string with an explicit length carries the embedded zero byte; a plain C string would
    // end at "nul".
    std::string key;
    std::string expected;
  } cases[] = {
      {"persist:root", "persist_root"},
      {"__ping__", "__ping__"},
      {"a\"b*c:d<e>f?g|h", "a_b_c_d_e_f_g_h"},
      {"dir/file", "dir_file"},
      {"dir\\file", "dir_file"},
      {std::string("nul\0byte", 8), "nul_byte"},
      {"..", "__"},
      {"../../etc/passwd", "___.._etc_passwd"},
      {".hidden", "_hidden"},
      {"a.b..c", "a.b..c"},
      {"ünï cödé ✓", "ünï cödé ✓"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sanitizeKey(c.key), c.expected) << c.key;
  }
}

// Stands in for the file system, failing chosen steps and recording what was touched.
class FaultyIo : public StorageIo {
 public:
  enum class Step { None, Open, Write, Sync, Backup, Swap };

  // None matches no call to shouldFail, so everything reaches the real file system until a test
  // picks a step.
  Step failStep = Step::None;
  // Returned as the bare error text. The storage puts its own prefix in front, and the retry table
  // varies this text to separate transient errors from final ones.
  std::string failText;
  int failuresLeft = 0;  // how many times the step fails before it works again
  int attempts = 0;      // temporary-file opens, one per write attempt
  // Paths are noted before the read is tried, so lookups of missing files appear here too.
  std::vector<fs::path> reads;

  Result<int> openForWrite(const fs::path& path) override {
    // Counted before the failure check, so an open that is made to fail is still an attempt.
    ++attempts;
    if (shouldFail(Step::Open)) return Result<int>::failure(failText);
    return StorageIo::openForWrite(path);
  }
  Status write(int handle, std::string_view data) override {
    if (shouldFail(Step::Write)) return Status::failure(failText);
    return StorageIo::write(handle, data);
  }
  Status sync(int handle) override {
    if (shouldFail(Step::Sync)) return Status::failure(failText);
    return StorageIo::sync(handle);
  }
  // Tells the two renames of a write apart by name: moving to .json.bak is the backup, moving from
  // .json.tmp is the swap. A rename from .json.bak back to .json matches neither and goes through.
  Status rename(const fs::path& from, const fs::path& to) override {
    const bool isBackup = to.string().ends_with(".json.bak");
    const bool isSwap = from.string().ends_with(".json.tmp");
    // The name test has to come first, because shouldFail uses up one of the planned failures when
    // it returns true.
    if ((isBackup && shouldFail(Step::Backup)) || (isSwap && shouldFail(Step::Swap))) {
      return Status::failure(failText);
    }
    return StorageIo::rename(from, to);
  }
  Result<std::string> readFile(const fs::path& path) override {
    reads.push_back(path);
    return StorageIo::readFile(path);
  }

 private:
  // With failuresLeft at 2, the first two calls for the chosen step fail and the third reaches the
  // real operation. Calls for other steps leave the count alone.
  bool shouldFail(Step step) {
    if (step != failStep || failuresLeft == 0) return false;
    --failuresLeft;
    return true;
  }
};

class KvStorage : public ::testing::Test {
 protected:
  // The "appdata" folder does not exist yet, so the storage has to create it together with its own
  // subfolder. The wait callback only records the requested time, which keeps retry tests instant.
  KvStorage()
      : io_(std::make_shared<FaultyIo>()),
        storage_(dir_.path() / "appdata",
                 {[this](milliseconds wait) { waits_.push_back(wait); }, io_}) {}

  fs::path file(const std::string& name) const { return storage_.storageDir() / name; }

  // Turns a failed read into a test failure and returns nothing, so tests can compare values
  // directly. Tests that expect an error call storage_.get themselves.
  std::optional<std::string> get(std::string_view key) {
    auto value = storage_.get(key);
    EXPECT_TRUE(value.ok()) << value.message();
    return value.ok() ? *value : std::nullopt;
  }

  // Writes past the storage and its fault injection. The folder is created first because a test
  // may seed files before the storage has been used.
  void put(const std::string& name, const std::string& bytes) {
    fs::create_directories(storage_.storageDir());
    writeBytes(file(name), bytes);
  }

  // Comparing the whole set of names also exposes leftover temporary and backup files. The
  // iterator throws if the storage folder does not exist yet.
  std::set<std::string> storedNames() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(storage_.storageDir())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Members are built in this order and destroyed in reverse: storage_ needs the path and io_ when
  // it is constructed, and the folder is deleted last.
  TempDir dir_;
  std::vector<milliseconds> waits_;
  std::shared_ptr<FaultyIo> io_;
  KeyValueStorage storage_;
};

TEST_F(KvStorage, FirstReadCreatesStorageFolderAndFindsNothing) {
  EXPECT_EQ(get("__ping__"), std::nullopt);
  EXPECT_TRUE(fs::is_directory(dir_.path() / "appdata/storage"));
}

TEST_F(KvStorage, SetStoresExactTextUnderSanitisedName) {
  const std::string value = "{\"state\":\"ünï ✓\"}";
  ASSERT_TRUE(storage_.set("persist:root", value).ok());
  EXPECT_EQ(readBytes(file("persist_root.json")), value);
  EXPECT_EQ(storedNames(), std::set<std::string>{"persist_root.json"});
  EXPECT_EQ(get("persist:root"), value);

  // The second write replaces an existing value, so a backup is made on the way; the unchanged set
  // of names below shows that it does not remain.
  ASSERT_TRUE(storage_.set("persist:root", "{}").ok());
  EXPECT_EQ(get("persist:root"), "{}");
  EXPECT_EQ(storedNames(), std::set<std::string>{"persist_root.json"});
  EXPECT_TRUE(waits_.empty());
}

TEST_F(KvStorage, HostileKeysStayInsideStorageFolder) {
  const std::string keys[] = {"../escape", "../../outside", "/abs/path",           "a/b/c", "..",
                              ".",         "sub\\dir",      std::string("x\0y", 3)};
  for (const auto& key : keys) {
    ASSERT_TRUE(storage_.set(key, "{\"k\":1}").ok()) << key;
    EXPECT_EQ(get(key), "{\"k\":1}") << key;
  }
  // The walk starts at the temporary folder rather than the storage folder, so a file written one
  // or two levels too high is found.
  for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
    if (entry.path() == dir_.path() / "appdata" || entry.path() == storage_.storageDir()) continue;
    EXPECT_EQ(entry.path().parent_path(), storage_.storageDir()) << entry.path();
    // A key such as "a/b/c" must become one flat file; a subfolder created for it would fail here.
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
  }
  ASSERT_TRUE(storage_.remove("../escape").ok());
  EXPECT_EQ(get("../escape"), std::nullopt);
}

TEST_F(KvStorage, LegacyFileIsMovedToSanitisedName) {
  put("persist:root.json", "{\"old\":true}");
  // The legacy backup must disappear along with the legacy value, otherwise the set of names below
  // would hold two entries.
  put("persist:root.json.bak", "{\"older\":true}");
  EXPECT_EQ(get("persist:root"), "{\"old\":true}");
  EXPECT_EQ(storedNames(), std::set<std::string>{"persist_root.json"});
  EXPECT_EQ(readBytes(file("persist_root.json")), "{\"old\":true}");
  // The old name is gone by now, so this read is served from the sanitised one.
  EXPECT_EQ(get("persist:root"), "{\"old\":true}");
}

TEST_F(KvStorage, EmptyLegacyFileIsIgnored) {
  put("persist:root.json", "");
  EXPECT_EQ(get("persist:root"), std::nullopt);
  // The empty file is neither adopted under the new name nor deleted.
  EXPECT_TRUE(fs::exists(file("persist:root.json")));
}

TEST_F(KvStorage, LegacyLookupNeverLeavesStorageFolder) {
  fs::create_directories(dir_.path() / "appdata");
  writeBytes(dir_.path() / "appdata/secret:x.json", "{\"outside\":true}");
  // The sanitised name is "___secret_x", but the raw key joined to the storage folder would point
  // at appdata/secret:x.json, one level up. That file must be neither returned nor moved.
  EXPECT_EQ(get("../secret:x"), std::nullopt);
  EXPECT_EQ(readBytes(dir_.path() / "appdata/secret:x.json"), "{\"outside\":true}");
  for (const auto& read : io_->reads) {
    EXPECT_EQ(read.parent_path(), storage_.storageDir()) << read;
  }
}

TEST_F(KvStorage, UnchangedKeyReadsOnlyItsOwnFiles) {
  EXPECT_EQ(get("plain-key"), std::nullopt);
  // The key is its own sanitised form, so there is no legacy name to try: the value is read first,
  // then its backup, and nothing else.
  const std::vector<fs::path> expected = {file("plain-key.json"), file("plain-key.json.bak")};
  EXPECT_EQ(io_->reads, expected);
}

// A value is plausible when it is valid UTF-8 and its first character after white space is an
// opening brace. It is not parsed, so a lone "{" passes. Each case runs once without a backup and
// once with one.
TEST_F(KvStorage, ImplausibleValueFallsBackToBackupOrNothing) {
  const struct {
    std::string stored;
    bool plausible;
  } cases[] = {
      {"{\"a\":1}", true},
      {" \t\r\n{}", true},
      {"\u00A0\u3000{}", true},
      {"{", true},
      {"[1,2]", false},
      {"word", false},
      {"", false},
      {"  \n ", false},
      {"\u200B{}", false},            // zero-width space is not white space
      {"{\"cut\":\"caf\xC3", false},  // not UTF-8: cut inside a character
  };
  for (const auto& c : cases) {
    put("k.json", c.stored);
    // A plausible value leaves its backup in place at the end of a round, so it has to be cleared
    // before the next case.
    fs::remove(file("k.json.bak"));
    EXPECT_EQ(get("k"), c.plausible ? std::optional<std::string>(c.stored) : std::nullopt)
        << c.stored;
    // The damaged bytes are reported to whoever must keep them, and left where they are.
    const auto found = storage_.read("k");
    ASSERT_TRUE(found.ok());
    // An empty file has no bytes worth keeping and is not reported as damaged, whereas one holding
    // only white space is.
    EXPECT_EQ(found->damaged,
              c.plausible || c.stored.empty() ? std::nullopt : std::optional<std::string>(c.stored))
        << c.stored;
    EXPECT_EQ(readBytes(file("k.json")), c.stored);

    put("k.json", c.stored);
    put("k.json.bak", "{\"backup\":1}");
    const std::string expected = c.plausible ? c.stored : "{\"backup\":1}";
    EXPECT_EQ(get("k"), expected) << c.stored;
    EXPECT_EQ(readBytes(file("k.json")), expected);
    // A repair moves the backup to the value's name, so it is gone afterwards; beside a plausible
    // value it stays untouched.
    EXPECT_EQ(fs::exists(file("k.json.bak")), c.plausible) << c.stored;
    EXPECT_EQ(storage_.read("k")->damaged, std::nullopt) << "repaired from the backup";
  }
}

TEST_F(KvStorage, EmptiedValueFileReadsAsNothingAfterSuccessfulWrite) {
  ASSERT_TRUE(storage_.set("k", "{\"v\":1}").ok());
  ASSERT_TRUE(storage_.set("k", "{\"v\":2}").ok());
  // Two successful writes have left no backup behind, so the emptied file has nothing to fall back
  // to and the older value must not reappear.
  put("k.json", "");
  EXPECT_EQ(get("k"), std::nullopt);
}

TEST_F(KvStorage, WriteNeverFollowsALinkAtTheTemporaryName) {
  const fs::path victim = dir_.path() / "victim";
  writeBytes(victim, "precious");
  fs::create_directories(storage_.storageDir());
  // The link sits where set puts its temporary file. Opening that name in place would truncate the
  // victim through the link.
  fs::create_symlink(victim, file("k.json.tmp"));
  ASSERT_TRUE(storage_.set("k", "{\"v\":1}").ok());
  EXPECT_EQ(readBytes(victim), "precious");
  EXPECT_EQ(get("k"), "{\"v\":1}");
  EXPECT_EQ(storedNames(), std::set<std::string>{"k.json"});
}

TEST_F(KvStorage, CrashBetweenRenamesIsRepairedFromBackup) {
  // This is the state after the old value was renamed to .bak and before .tmp was renamed to the
  // value. The old value wins, and the unconfirmed .tmp is left alone rather than read.
  put("k.json.tmp", "{\"new\":1}");
  put("k.json.bak", "{\"old\":1}");
  EXPECT_EQ(get("k"), "{\"old\":1}");
  EXPECT_EQ(storedNames(), (std::set<std::string>{"k.json", "k.json.tmp"}));
  EXPECT_EQ(readBytes(file("k.json")), "{\"old\":1}");
}

TEST_F(KvStorage, UnreadableValueIsRepairedFromBackup) {
  // The byte 0xFF never occurs in UTF-8, so the text is rejected although it starts with a brace.
  put("k.json", "{\"broken\xFF\":1}");
  put("k.json.bak", "{\"good\":1}");
  EXPECT_EQ(get("k"), "{\"good\":1}");
  EXPECT_EQ(readBytes(file("k.json")), "{\"good\":1}");
}

TEST_F(KvStorage, BackupSurvivesWhenItCannotBeRestored) {
  // A folder at the value's name can be neither read as a file nor replaced by renaming a file
  // onto it. The backup's content must still be returned, and the backup kept.
  fs::create_directories(file("k.json"));
  put("k.json.bak", "{\"only copy\":1}");
  EXPECT_EQ(get("k"), "{\"only copy\":1}");
  EXPECT_EQ(readBytes(file("k.json.bak")), "{\"only copy\":1}");
}

TEST_F(KvStorage, RemoveDeletesValueAndEveryCopy) {
  EXPECT_TRUE(storage_.remove("never-written").ok());

  ASSERT_TRUE(storage_.set("persist:root", "{\"v\":1}").ok());
  put("persist_root.json.bak", "{\"v\":0}");
  // If this legacy file survived the removal, the next get would adopt it and bring the deleted
  // key back.
  put("persist:root.json", "{\"legacy\":1}");
  ASSERT_TRUE(storage_.remove("persist:root").ok());
  EXPECT_EQ(get("persist:root"), std::nullopt);
  EXPECT_TRUE(storedNames().empty());
}

TEST_F(KvStorage, RemoveReportsFailureWithPrefix) {
  // An empty folder at the value's name must be refused, not deleted as fs::remove would do.
  fs::create_directories(file("k.json"));
  const auto status = storage_.remove("k");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), "Failed to remove stored data: Is a directory");
}

TEST_F(KvStorage, StorageFolderThatCannotBeCreatedIsAnError) {
  // A plain file in place of the parent folder stops both get and set before they reach the key.
  writeBytes(dir_.path() / "appdata", "a file where the folder should be");
  const auto value = storage_.get("k");
  ASSERT_FALSE(value.ok());
  EXPECT_EQ(value.message(), "Failed to create storage directory: Not a directory");
  const auto status = storage_.set("k", "{}");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), "Failed to create storage directory: Not a directory");
}

struct RetryCase {
  FaultyIo::Step step;
  std::string error;
  // Nine is more than the three attempts a write gets, so the step never recovers; one or two lets
  // a later attempt succeed.
  int failures;
  int expectedAttempts;
  // Holds one wait fewer than the attempts, as nothing is waited for after the last one.
  std::vector<milliseconds> expectedWaits;
  std::string expectedMessage;  // empty: the write succeeds
};

TEST_F(KvStorage, WriteRetriesOnlyTransientErrorsOnSchedule) {
  using Step = FaultyIo::Step;
  const std::vector<milliseconds> both = {milliseconds(50), milliseconds(100)};
  const RetryCase cases[] = {
      {Step::Open, "Permission denied", 9, 3, both, "Failed to create tmp file: Permission denied"},
      {Step::Write, "Permission denied", 9, 3, both, "Failed to write tmp file: Permission denied"},
      {Step::Sync, "Permission denied", 9, 3, both, "Failed to sync tmp file: Permission denied"},
      {Step::Backup, "Access is denied.", 9, 3, both, "Failed to create backup: Access is denied."},
      {Step::Swap, "The file is being used by another process.", 9, 3, both,
       "Failed to rename tmp to target: The file is being used by another process."},
      {Step::Open,
       "No space left on device",
       9,
       1,
       {},
       "Failed to create tmp file: No space left on device"},
      {Step::Swap,
       "Read-only file system",
       9,
       1,
       {},
       "Failed to rename tmp to target: Read-only file system"},
      {Step::Write, "Permission denied", 1, 2, {milliseconds(50)}, ""},
      {Step::Backup, "Permission denied", 2, 3, both, ""},
  };
  for (const auto& c : cases) {
    // Gives every round a known previous value. It relies on failStep being None, since an earlier
    // round may have left failuresLeft above zero.
    ASSERT_TRUE(storage_.set("k", "{\"v\":\"previous\"}").ok());
    io_->failStep = c.step;
    io_->failText = c.error;
    io_->failuresLeft = c.failures;
    io_->attempts = 0;
    waits_.clear();

    const auto status = storage_.set("k", "{\"v\":\"next\"}");
    // Faults are switched off before the read below and the next round's first write.
    io_->failStep = FaultyIo::Step::None;
    if (c.expectedMessage.empty()) {
      EXPECT_TRUE(status.ok()) << status.message();
    } else {
      ASSERT_FALSE(status.ok()) << c.error;
      EXPECT_EQ(status.message(), c.expectedMessage);
    }
    // Each retry starts again from opening the temporary file, so even a failing swap shows three
    // opens.
    EXPECT_EQ(io_->attempts, c.expectedAttempts) << c.error;
    EXPECT_EQ(waits_, c.expectedWaits) << c.error;
    // A failed write never loses the previous value.
    EXPECT_EQ(get("k"), c.expectedMessage.empty() ? "{\"v\":\"next\"}" : "{\"v\":\"previous\"}")
        << c.expectedMessage;
  }
}

}  // namespace
}  // namespace vorlent::platform
