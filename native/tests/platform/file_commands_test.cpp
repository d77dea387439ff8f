/*
 * Runs the file commands against a real temporary folder and pins both their effects and their
 * exact error texts. A write has to be all or nothing: the target gets the full new contents or
 * keeps the old ones, and listing the folder shows whether a temporary file was left behind.
 * Binary contents travel as Base64, while text that is read must be valid UTF-8. The tests for
 * opening a folder put a small script first in PATH and learn through a named pipe what it was
 * started with.
 */
#include "platform/file_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base64.h"
#include "temp_dir.h"

namespace vorlent::platform {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

class FileCommands : public ::testing::Test {
 protected:
  // The names in the test folder: a write must leave nothing behind but its target.
  [[nodiscard]] std::set<std::string> names() const {
    // Lists the top level only, hidden names included, so a leftover dot file would show up too.
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      out.insert(entry.path().filename().string());
    }
    return out;
  }

  // GoogleTest builds a new fixture for each test, so tests do not share this object and can
  // compare the folder's whole contents.
  TempDir dir_;
};

TEST_F(FileCommands, WriteThenReadReturnsTheTextExactly) {
  // The byte order mark and the CRLF line ends must come back untouched, so neither command may
  // translate the text.
  const std::string cases[] = {"", "plain", "\xEF\xBB\xBFwith BOM\r\nand CRLF\r\n", "ünïcödé ✓"};
  for (const auto& text : cases) {
    const std::string path = dir_.str("file.json");
    ASSERT_TRUE(writeFile(path, text).ok());
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(names(), std::set<std::string>{"file.json"});
    const auto read = readFile(path);
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(*read, text);
  }
}

TEST_F(FileCommands, WriteReplacesExistingFileThroughTmpSibling) {
  const std::string path = dir_.str("workspace.json");
  // Longer than the new text, so writing over it without truncating would leave a visible tail.
  writeBytes(path, "old contents that are longer");
  writeBytes(path + ".tmp", "stale tmp from a crash");
  ASSERT_TRUE(writeFile(path, "new").ok());
  EXPECT_EQ(readBytes(path), "new");
  // A leftover under this name must be neither reused nor removed, so the write cannot count on
  // the name being free.
  EXPECT_EQ(readBytes(path + ".tmp"), "stale tmp from a crash");
  EXPECT_EQ(names(), (std::set<std::string>{"workspace.json", "workspace.json.tmp"}));
}

// Someone who can write into the folder plants links where a fixed temporary name would be;
// the data must reach the target only, and the files the links point at stay as they were.
TEST_F(FileCommands, WritesNeverFollowALinkPlantedBesideTheTarget) {
  const std::string path = dir_.str("workspace.json");
  const fs::path victim = dir_.path() / "victim";
  writeBytes(victim, "precious");
  for (const std::string suffix : {".tmp", ".json.tmp", ".000000000000.tmp"}) {
    fs::create_symlink(victim, path + suffix);
  }
  // Taken once the links are in place, so the last check shows that they are all still there and
  // that the target is the one new name.
  const std::set<std::string> before = names();
  ASSERT_TRUE(writeFile(path, "text").ok());
  // Runs second on the same target, so both write commands face the links and the final contents
  // are the decoded bytes.
  ASSERT_TRUE(writeBinaryFile(path, base64Encode("bytes")).ok());
  EXPECT_EQ(readBytes(victim), "precious");
  EXPECT_EQ(readBytes(path), "bytes");
  // The target must be a file of its own, not one of the planted links moved into its place.
  EXPECT_FALSE(fs::is_symlink(path));
  std::set<std::string> after = before;
  after.insert("workspace.json");
  EXPECT_EQ(names(), after);
}

// Contents written in pieces land in order; a piece that fails ends the write, the target keeps
// what it held and no temporary file stays behind.
TEST_F(FileCommands, WriteInPiecesIsAllOrNothing) {
  const std::string path = dir_.str("index.json");
  writeBytes(path, "before");
  // The empty piece must neither fail nor end the write early.
  const std::vector<std::string> pieces = {"{", "", std::string(70000, 'x'), "}"};
  // failAt is the index of the piece at which the producer gives up. nullopt equals no index, so
  // that run goes through to the end.
  auto writeAll = [&](std::optional<std::size_t> failAt) {
    return writeFileInPieces(path, [&](const WritePiece& write) {
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (failAt == i) return Status::failure("producer gave up");
        // A failed write is passed on at once, so no further pieces are sent after the first
        // error.
        if (Status done = write(pieces[i]); !done) return done;
      }
      return okStatus();
    });
  };
  // With 0 the producer fails before sending anything, with 3 after all but the closing brace; the
  // old contents must survive both.
  for (std::size_t failAt = 0; failAt < pieces.size(); ++failAt) {
    const Status status = writeAll(failAt);
    ASSERT_FALSE(status.ok()) << failAt;
    EXPECT_EQ(status.message(), "producer gave up");
    EXPECT_EQ(readBytes(path), "before");
    EXPECT_EQ(names(), std::set<std::string>{"index.json"});
  }
  ASSERT_TRUE(writeAll(std::nullopt).ok());
  EXPECT_EQ(readBytes(path), "{" + std::string(70000, 'x') + "}");
  EXPECT_EQ(names(), std::set<std::string>{"index.json"});
}

TEST_F(FileCommands, WriteIntoMissingFolderFailsAndCreatesNothing) {
  const std::string path = dir_.str("missing/file.json");
  const auto status = writeFile(path, "x");
  ASSERT_FALSE(status.ok());
  // This is the system's text for ENOENT: a write does not create missing parent folders, unlike
  // createDir.
  EXPECT_EQ(status.message(), "No such file or directory");
  EXPECT_FALSE(fs::exists(dir_.path() / "missing"));
}

TEST_F(FileCommands, FailedRenameRemovesTmpAndLeavesTargetAlone) {
  const fs::path target = dir_.path() / "target";
  // A folder in the target's place makes the final step fail, since rename will not put a file
  // over a directory and reports EISDIR.
  fs::create_directory(target);
  writeBytes(target / "inside", "keep");
  const auto status = writeFile(target.string(), "x");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), "Is a directory");
  EXPECT_EQ(names(), std::set<std::string>{"target"});
  EXPECT_EQ(readBytes(target / "inside"), "keep");
}

TEST_F(FileCommands, ReadFileErrors) {
  writeBytes(dir_.path() / "ff.bin", "ok\xFF");
  // These two bytes spell a slash in a longer form than it needs, which UTF-8 forbids, so checking
  // the shape of the bytes alone is not enough.
  writeBytes(dir_.path() / "overlong.bin", "\xC0\xAF");
  const struct {
    std::string relative;
    std::string error;
  } cases[] = {
      {"missing.txt", "No such file or directory"},
      {"ff.bin", "stream did not contain valid UTF-8"},
      {"overlong.bin", "stream did not contain valid UTF-8"},
      {"", "Is a directory"},
  };
  for (const auto& c : cases) {
    // The empty relative name leads to the test folder itself, hence the directory error in the
    // last case.
    const auto read = readFile(dir_.str(c.relative));
    ASSERT_FALSE(read.ok()) << c.relative;
    EXPECT_EQ(read.message(), c.error) << c.relative;
  }
}

TEST_F(FileCommands, BinaryReadThenWriteMakesIdenticalCopy) {
  std::string everyByte;
  for (int i = 0; i < 256; ++i) everyByte.push_back(static_cast<char>(i));
  // The explicit length keeps the zero byte, where a string made from the bare literal would end.
  // The sizes are 0, 256 and 261 bytes, so the Base64 comes both with and without padding.
  const std::string cases[] = {"", everyByte, std::string("\x80\xFF\x00\x01", 4) + everyByte + "z"};
  for (const auto& bytes : cases) {
    writeBytes(dir_.path() / "source.bin", bytes);
    const auto encoded = readBinaryFile(dir_.str("source.bin"));
    ASSERT_TRUE(encoded.ok()) << encoded.message();
    EXPECT_EQ(*encoded, base64Encode(bytes));
    ASSERT_TRUE(writeBinaryFile(dir_.str("copy.bin"), *encoded).ok());
    EXPECT_EQ(readBytes(dir_.path() / "copy.bin"), bytes);
  }
}

TEST_F(FileCommands, BinaryWriteOfInvalidBase64WritesNothing) {
  const std::string path = dir_.str("out.bin");
  const struct {
    std::string contents;
    std::string error;
  } cases[] = {
      {"QUJD=", "Base64 decode error: Invalid length"},
      {"QU*D", "Base64 decode error: Invalid character '*' at offset 2"},
      {"QR==", "Base64 decode error: Invalid last character 'R' at offset 1"},
  };
  for (const auto& c : cases) {
    const auto status = writeBinaryFile(path, c.contents);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), c.error);
    // The first text begins with a valid group that decodes to ABC. Not even that may reach the
    // disk, so the whole text has to be checked before a file appears.
    EXPECT_TRUE(names().empty());
  }
  const auto missing = readBinaryFile(path);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.message(), "No such file or directory");
}

TEST_F(FileCommands, CreateDirMakesParentsAndAcceptsExistingFolder) {
  const std::string nested = dir_.str("a/b/c");
  ASSERT_TRUE(createDir(nested).ok());
  EXPECT_TRUE(fs::is_directory(nested));
  // An existing folder counts as success, so callers need not check for it first.
  EXPECT_TRUE(createDir(nested).ok());

  writeBytes(dir_.path() / "file", "x");
  // An existing path is accepted only if it is a folder: a file in its place gives EEXIST, and a
  // file where a parent should be gives ENOTDIR.
  const auto onFile = createDir(dir_.str("file"));
  ASSERT_FALSE(onFile.ok());
  EXPECT_EQ(onFile.message(), "File exists");
  const auto underFile = createDir(dir_.str("file/sub"));
  ASSERT_FALSE(underFile.ok());
  EXPECT_EQ(underFile.message(), "Not a directory");
}

TEST_F(FileCommands, RemoveDirRemovesNestedContent) {
  fs::create_directories(dir_.path() / "top/a/b");
  writeBytes(dir_.path() / "top/a/b/deep.txt", "x");
  // Hidden entries have to go as well, since one left behind would keep its folder from being
  // removed.
  writeBytes(dir_.path() / "top/.hidden", "x");
  ASSERT_TRUE(removeDir(dir_.str("top")).ok());
  EXPECT_FALSE(fs::exists(dir_.path() / "top"));
}

TEST_F(FileCommands, RemoveDirErrorsAndNeverFollowsLinks) {
  fs::create_directory(dir_.path() / "real");
  writeBytes(dir_.path() / "real/keep.txt", "x");
  // The link leads to a real folder, yet it must be refused as not a directory; following it would
  // delete keep.txt.
  fs::create_directory_symlink(dir_.path() / "real", dir_.path() / "link");
  writeBytes(dir_.path() / "file", "x");
  const struct {
    std::string relative;
    std::string error;
  } cases[] = {
      {"missing", "No such file or directory"},
      {"file", "Not a directory"},
      {"link", "Not a directory"},
  };
  for (const auto& c : cases) {
    const auto status = removeDir(dir_.str(c.relative));
    ASSERT_FALSE(status.ok()) << c.relative;
    EXPECT_EQ(status.message(), c.error) << c.relative;
  }
  EXPECT_TRUE(fs::exists(dir_.path() / "real/keep.txt"));
}

TEST_F(FileCommands, RemoveFileOnlyRemovesFiles) {
  writeBytes(dir_.path() / "file", "x");
  fs::create_directory(dir_.path() / "folder");
  ASSERT_TRUE(removeFile(dir_.str("file")).ok());
  EXPECT_FALSE(fs::exists(dir_.path() / "file"));
  // file was removed just above, so removing it again must be an error and not a silent success.
  const struct {
    std::string relative;
    std::string error;
  } cases[] = {
      {"file", "No such file or directory"},
      {"folder", "Is a directory"},
  };
  for (const auto& c : cases) {
    const auto status = removeFile(dir_.str(c.relative));
    ASSERT_FALSE(status.ok()) << c.relative;
    EXPECT_EQ(status.message(), c.error) << c.relative;
  }
  EXPECT_TRUE(fs::is_directory(dir_.path() / "folder"));
}

TEST_F(FileCommands, PathExistsFollowsLinks) {
  writeBytes(dir_.path() / "file", "x");
  fs::create_directory(dir_.path() / "folder");
  fs::create_symlink(dir_.path() / "file", dir_.path() / "good-link");
  // gone is never created, so this link leads nowhere and counts as not existing.
  fs::create_symlink(dir_.path() / "gone", dir_.path() / "dangling");
  // file/child passes through a regular file, which makes the lookup itself fail; the answer is
  // still a plain false.
  const struct {
    std::string relative;
    bool exists;
  } cases[] = {
      {"file", true},      {"folder", true},   {"good-link", true},
      {"dangling", false}, {"missing", false}, {"file/child", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathExists(dir_.str(c.relative)), c.exists) << c.relative;
  }
}

TEST_F(FileCommands, ReadDirListsEntriesWithKinds) {
  fs::create_directory(dir_.path() / "a");
  writeBytes(dir_.path() / "b.txt", "x");
  writeBytes(dir_.path() / ".hidden", "x");
  fs::create_directory_symlink(dir_.path() / "a", dir_.path() / "link-to-a");
  writeBytes(dir_.path() / "bad\xFFname", "x");

  // The second round adds a trailing slash and expects the same entry paths, so the slash must not
  // be doubled.
  for (const std::string& base : {dir_.str(), dir_.str() + "/"}) {
    const auto entries = readDir(base);
    ASSERT_TRUE(entries.ok()) << entries.message();
    std::map<std::string, DirEntry> byName;
    // Looking entries up by name keeps the test independent of the order in which the folder is
    // read.
    for (const auto& entry : *entries) byName[entry.name] = entry;
    ASSERT_EQ(byName.size(), 5U);
    EXPECT_TRUE(byName.at("a").isDir);
    EXPECT_FALSE(byName.at("b.txt").isDir);
    EXPECT_FALSE(byName.at(".hidden").isDir);
    // The kind is that of the entry itself, not of what a link leads to, whereas pathExists does
    // follow links.
    EXPECT_FALSE(byName.at("link-to-a").isDir);
    EXPECT_EQ(byName.at("a").path, dir_.str() + "/a");
    // The byte FF never occurs in valid UTF-8, so it comes back as the replacement character
    // U+FFFD, encoded EF BF BD, in the name and the path alike.
    const DirEntry& bad = byName.at("bad\xEF\xBF\xBDname");
    EXPECT_EQ(bad.path, dir_.str() + "/bad\xEF\xBF\xBDname");
  }
}

TEST_F(FileCommands, ReadDirErrors) {
  writeBytes(dir_.path() / "file", "x");
  const struct {
    std::string relative;
    std::string error;
  } cases[] = {
      {"missing", "No such file or directory"},
      {"file", "Not a directory"},
  };
  for (const auto& c : cases) {
    const auto entries = readDir(dir_.str(c.relative));
    ASSERT_FALSE(entries.ok()) << c.relative;
    EXPECT_EQ(entries.message(), c.error) << c.relative;
  }
}

TEST(DirEntryJson, UsesSnakeCaseIsDirInFixedOrder) {
  // ordered_json keeps members in the order they were added and the dump is compared as text, so a
  // renamed or reordered member fails the test.
  nlohmann::ordered_json json = DirEntry{"a", "/w/a", true};
  EXPECT_EQ(json.dump(), R"({"name":"a","path":"/w/a","is_dir":true})");
  nlohmann::ordered_json list = std::vector<DirEntry>{{"b.txt", "/w/b.txt", false}};
  EXPECT_EQ(list.dump(), R"([{"name":"b.txt","path":"/w/b.txt","is_dir":false}])");
}

// Points PATH at a folder of our own for the duration of a test.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) {
    // The text is copied first, because the setenv below may invalidate the pointer.
    if (const char* old = std::getenv("PATH")) old_ = old;
    ::setenv("PATH", value.c_str(), 1);
  }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;
  ~ScopedPath() {
    if (old_) {
      ::setenv("PATH", old_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

 private:
  // Empty when PATH was not set at all; the destructor then unsets it instead of leaving an empty
  // value.
  std::optional<std::string> old_;
};

// Installs a stand-in `xdg-open` that writes its arguments into a pipe the test reads, so the
// test learns the moment the opener has run.
class OpenFolder : public FileCommands {
 protected:
  // The members below are initialised before this body runs, so PATH already names bin when the
  // folder is created here.
  OpenFolder() {
    const fs::path bin = dir_.path() / "bin";
    fs::create_directory(bin);
    // printf repeats its format for each argument, so the record holds the argument count and then
    // each argument, each ended by a bar: a single argument x gives 1|x|.
    writeBytes(bin / "xdg-open",
               "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + record_.string() + "\"\n");
    // The opener is found through PATH and run as a program, so the script needs its execute bit.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // ASSERT cannot be used in a constructor, so a failure here is recorded and the test goes on.
    EXPECT_EQ(::mkfifo(record_.c_str(), 0600), 0);
    // Open before any opener runs: a writer that finds no reader would wait for one forever.
    reader_ = ::open(record_.c_str(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets the open return at once; without it, opening for reading would itself wait
    // for a writer.
    EXPECT_GE(reader_, 0);
  }
  // The pipe is closed first, then the members restore PATH, and the temporary folder goes last
  // because it belongs to the base class.
  ~OpenFolder() override { ::close(reader_); }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  // What the opener was started with, or nothing when it was not started. When a start is
  // expected this waits for the opener to write and close the pipe (the limit only guards
  // against a hang); otherwise it reads what is there now.
  [[nodiscard]] std::optional<std::string> recorded(bool expectStart) const {
    std::string text;
    bool closed = false;
    while (!closed) {
      // poll has to come before read: reading a pipe that no writer has opened also gives 0 and
      // would look like a finished record.
      pollfd ready{reader_, POLLIN, 0};
      // A result of 0 means the time ran out, after ten seconds if a start is expected and at once
      // otherwise. closed is still false then, so the caller gets nullopt.
      if (::poll(&ready, 1, expectStart ? 10000 : 0) <= 0) break;
      char buffer[512];
      const ssize_t count = ::read(reader_, buffer, sizeof buffer);
      if (count > 0) {
        // The record may arrive in several reads, so it is gathered until the stream ends.
        text.append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0) {
        // After poll reported the pipe, 0 bytes mean that the writer has closed its end and the
        // record is complete.
        closed = true;
      } else if (errno != EAGAIN && errno != EINTR) {
        // Other errors end the wait. EAGAIN and EINTR only mean that nothing could be read just
        // now, so those go back to poll.
        break;
      }
    }
    // Text without the end of the stream may be cut off, so it is dropped and not compared.
    if (!closed) return std::nullopt;
    return text;
  }

  // Uses dir_ in its initialiser, which works because the base class is built before these
  // members.
  const fs::path record_ = dir_.path() / "record";
  // The test's own folder comes first, so its xdg-open is found ahead of an installed one.
  ScopedPath path_{(dir_.path() / "bin").string() + ":/usr/bin:/bin"};
  int reader_ = -1;
};

TEST_F(OpenFolder, HandsTheOpenerOneFileUri) {
  // A shell would act on the quotes, the ampersand and the $( ) part, so a path that arrives whole
  // shows that none was involved.
  const fs::path folder = dir_.path() / "some folder" / "with 'quotes' & $(echo no-shell) ü";
  fs::create_directories(folder);
  ASSERT_TRUE(openFolder(folder.string()).ok());
  // The leading 1 is the argument count. A space turns into %20 and ü into %C3%BC, its two UTF-8
  // bytes, while slashes stay as they are. The temporary folder's own path is expected unchanged,
  // so it must not contain characters that need encoding.
  EXPECT_EQ(recorded(true),
            "1|file://" + dir_.str() +
                "/some%20folder/with%20%27quotes%27%20%26%20%24%28echo%20no-shell%29%20%C3%BC|");
}

TEST_F(OpenFolder, RefusesAnythingButAnExistingLocalFolder) {
  writeBytes(dir_.path() / "file.txt", "x");
  // Shared by the paths that do not start with a slash and the one with a zero byte. Texts such as
  // --help could otherwise be taken for options by the opener.
  const std::string notLocal = "Only a local folder given by its absolute path can be opened";
  // The path with the zero byte begins with the existing test folder. Cut off at that byte, as a C
  // string is, it would pass for a valid folder.
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {"https://example.com/", notLocal},
      {"file:///etc", notLocal},
      {"--help", notLocal},
      {"-", notLocal},
      {"relative/folder", notLocal},
      {"", notLocal},
      {dir_.str() + std::string("\0/x", 3), notLocal},
      {dir_.str("missing"), "No such file or directory"},
      {dir_.str("file.txt"), "Not a directory"},
  };
  for (const auto& c : cases) {
    const auto status = openFolder(c.path);
    ASSERT_FALSE(status.ok()) << c.path;
    EXPECT_EQ(status.message(), c.error) << c.path;
  }
  // Looks once, without waiting, for a record from any of the cases above.
  EXPECT_EQ(recorded(false), std::nullopt);
}

TEST_F(FileCommands, OpenFolderFailsWhenOpenerIsMissing) {
  ScopedPath path(dir_.str());
  const auto status = openFolder("/tmp");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), "No such file or directory");
}

}  // namespace
}  // namespace vorlent::platform
