/*
 * Checks path joining, lossy UTF-8 conversion and the newest-change stamp of a folder tree. The
 * path and text tests are plain tables that touch no files. The stamp tests build real entries in
 * a fresh TempDir, give them explicit times through setMtime and expect the newest counted one in
 * milliseconds, so the results do not depend on when they run.
 */
#include "platform/path_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "temp_dir.h"

namespace vorlent::platform {
namespace {

namespace fs = std::filesystem;
using testing::setMtime;
using testing::TempDir;
using testing::writeBytes;

struct JoinCase {
  std::string base;
  std::vector<std::string> parts;
  std::string expected;  // empty when an error is expected
  std::string error;
};

// A leading slash in a component does not restart at the root: "/etc/hosts" under "/w" gives
// "/w/etc/hosts". Doubled and trailing slashes in components vanish, while "./" and backslashes
// stay. Two dots in a row are refused anywhere, even inside the name "a..b".
TEST(JoinPath, AppendsComponentsWithoutLeavingBase) {
  const JoinCase cases[] = {
      {"/w", {"collections", "api/users.json"}, "/w/collections/api/users.json", ""},
      {"/w", {"/etc/hosts"}, "/w/etc/hosts", ""},
      {"/w/", {"x//y/"}, "/w/x/y", ""},
      {"/w", {}, "/w", ""},
      {"/w/", {}, "/w/", ""},
      {"/w", {"", "//", "a"}, "/w/a", ""},
      {"/w", {"./a", "b\\c"}, "/w/./a/b\\c", ""},
      {"", {"a", "b"}, "a/b", ""},
      {"/", {"a"}, "/a", ""},
      {"/w", {"ok", "a..b"}, "", "Invalid path component (contains ..): a..b"},
      {"/w", {".."}, "", "Invalid path component (contains ..): .."},
      {"/w", {"x/../../etc"}, "", "Invalid path component (contains ..): x/../../etc"},
  };
  for (const auto& c : cases) {
    const auto joined = joinPath(c.base, c.parts);
    if (c.error.empty()) {
      // Stops before the dereference below, which needs a successful result.
      ASSERT_TRUE(joined.ok()) << c.base << ": " << joined.message();
      EXPECT_EQ(*joined, c.expected);
    } else {
      ASSERT_FALSE(joined.ok()) << c.base;
      EXPECT_EQ(joined.message(), c.error);
    }
  }
}

// With no parts the root comes back unchanged, trailing slashes included.
TEST(ResolveChild, JoinsUnderRootAndRefusesClimbing) {
  const JoinCase cases[] = {
      {"/w/", {"a"}, "/w/a", ""},
      {"/w", {"a", "b/c.json"}, "/w/a/b/c.json", ""},
      {"/w///", {}, "/w///", ""},
      {"/", {"etc"}, "/etc", ""},
      {"/w", {"../x"}, "", "Invalid path component (contains ..): ../x"},
  };
  for (const auto& c : cases) {
    const auto resolved = resolveChild(c.base, c.parts);
    if (c.error.empty()) {
      ASSERT_TRUE(resolved.ok()) << c.base << ": " << resolved.message();
      EXPECT_EQ(*resolved, c.expected);
    } else {
      ASSERT_FALSE(resolved.ok()) << c.base;
      EXPECT_EQ(resolved.message(), c.error);
    }
  }
}

// An unfinished but valid start counts as one broken sequence, so E2 82 gives one mark. In ED A0
// 80 the second byte may not follow the first, so each of the three bytes gets its own mark.
TEST(Utf8Lossy, ReplacesEachBrokenSequenceOnce) {
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"/w/plain", "/w/plain"},
      {"ünï ✓ 😀", "ünï ✓ 😀"},
      {"a\xFF"
       "b",
       "a\uFFFDb"},
      {"\x80\x80", "\uFFFD\uFFFD"},
      {"\xE2\x82", "\uFFFD"},  // truncated three-byte sequence
      {"\xE2\x82x", "\uFFFDx"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong '/'
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF0\x9F\x98", "\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toUtf8Lossy(c.input), c.expected);
    EXPECT_EQ(normalizePath(c.input), c.expected);
  }
}

class FolderMtime : public ::testing::Test {
 protected:
  // Creates a file or folder (trailing '/') below the temp dir with the given mtime in seconds.
  fs::path make(const std::string& relative, std::int64_t seconds, std::int64_t nanos = 0) {
    // Missing parent folders are created on the way and carry the current time, so tests that use
    // nested paths must set those times themselves afterwards.
    fs::path path = dir_.path() / relative;
    if (relative.ends_with('/')) {
      fs::create_directories(path);
    } else {
      fs::create_directories(path.parent_path());
      writeBytes(path, "x");
    }
    // Done last, because writing the file would set its time to now.
    setMtime(path, seconds, nanos);
    return path;
  }

  TempDir dir_;
};

TEST_F(FolderMtime, EmptyFolderIsZero) {
  const auto stamp = getFolderMtime(dir_.str());
  ASSERT_TRUE(stamp.ok()) << stamp.message();
  // The folder itself has a current time, so zero shows that only its entries count.
  EXPECT_EQ(*stamp, 0U);
}

TEST_F(FolderMtime, OneFileGivesItsTimeInMilliseconds) {
  make("only.txt", 1'700'000'000, 123'999'999);
  const auto stamp = getFolderMtime(dir_.str());
  ASSERT_TRUE(stamp.ok()) << stamp.message();
  // The 123,999,999 nanoseconds are cut down to 123 ms, not rounded up to 124.
  EXPECT_EQ(*stamp, 1'700'000'000'123U);
}

// Folder times are set after their content, since creating an entry moves its folder's time.
TEST_F(FolderMtime, DeepFileRaisesStampButTopFolderOwnTimeDoesNot) {
  make("top.txt", 1'000);
  make(".git/objects/pack/deep.txt", 5'000);
  // Without these low times the three folders would carry the current time and hide the 5,000 s of
  // the deep file.
  setMtime(dir_.path() / ".git/objects/pack", 100);
  setMtime(dir_.path() / ".git/objects", 100);
  setMtime(dir_.path() / ".git", 100);
  // Newer than everything below, so a stamp that included the top folder would come out as
  // 9,000,000.
  setMtime(dir_.path(), 9'000);
  const auto stamp = getFolderMtime(dir_.str());
  ASSERT_TRUE(stamp.ok()) << stamp.message();
  EXPECT_EQ(*stamp, 5'000'000U);
}

TEST_F(FolderMtime, SubfolderEntryTimeCounts) {
  make("a/", 7'000);
  const auto stamp = getFolderMtime(dir_.str());
  ASSERT_TRUE(stamp.ok()) << stamp.message();
  EXPECT_EQ(*stamp, 7'000'000U);
}

TEST_F(FolderMtime, LinksAreNotFollowedAndPreEpochTimesAreSkipped) {
  TempDir outside;
  writeBytes(outside.path() / "new.txt", "x");
  setMtime(outside.path() / "new.txt", 9'000'000);
  make("old.txt", 2'000);
  // A time before 1970 is negative and would turn into a huge number if it were converted to the
  // unsigned stamp.
  make("ancient.txt", -1'000);
  fs::create_directory_symlink(outside.path(), dir_.path() / "link");
  // Dates the link itself, below the 2,000 s of old.txt. Following it would bring in the 9,000,000
  // s of the outside file.
  setMtime(dir_.path() / "link", 1'000);
  const auto stamp = getFolderMtime(dir_.str());
  ASSERT_TRUE(stamp.ok()) << stamp.message();
  EXPECT_EQ(*stamp, 2'000'000U);
}

TEST_F(FolderMtime, TopLevelFailuresAreReported) {
  make("file.txt", 1);
  const struct {
    std::string relative;
    std::string error;
  } cases[] = {
      {"file.txt", "Not a directory"},
      {"missing", "No such file or directory"},
  };
  for (const auto& c : cases) {
    const auto stamp = getFolderMtime(dir_.str(c.relative));
    ASSERT_FALSE(stamp.ok()) << c.relative;
    EXPECT_EQ(stamp.message(), c.error);
  }
}

TEST_F(FolderMtime, UnreadableSubfolderIsSkipped) {
  make("kept/file.txt", 3'000);
  make("vanishing/new.txt", 8'000);
  setMtime(dir_.path() / "kept", 10);
  // Both folder times are kept low so that they cannot decide the result.
  setMtime(dir_.path() / "vanishing", 20);
  const auto stamp = detail::getFolderMtime(dir_.str(), [](const std::string& subfolder) {
    // Deletes the folder once its path has been handed over, so reading its content fails. Had
    // new.txt counted, the stamp would be 8,000,000.
    if (subfolder.ends_with("/vanishing")) fs::remove_all(subfolder);
  });
  ASSERT_TRUE(stamp.ok()) << stamp.message();
  // The listing saw the subfolder's own entry (20 s); nothing below it counts.
  EXPECT_EQ(*stamp, 3'000'000U);
}

}  // namespace
}  // namespace vorlent::platform
