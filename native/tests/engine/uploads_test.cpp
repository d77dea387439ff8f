/*
 * Pins down how a given upload name is cut to a plain file name, and how Base64 contents end up on
 * disk below the data folder. The storing tests each work in a temporary folder, pass encoded
 * bytes to storeUpload and check the returned path or the failure message.
 */
#include "engine/uploads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../platform/temp_dir.h"
#include "platform/base64.h"

namespace vorlent::engine {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
  // Binary mode keeps line endings as stored, which matters because the test bytes contain a
  // carriage return and line feed.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Uploads, GivenNamesNeverLeaveTheirFolder) {
  const struct {
    const char* given;
    std::string expected;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\ana\\photo.png", "photo.png"},
      {"..", "__"},
      {".hidden", "_hidden"},
      {"dir/", "file"},
      {"", "file"},
      {"a:b*c?.txt", "a_b_c_.txt"},
      {"tab\there\x7F\n.txt", "tab_here__.txt"},
      {"caf\xC3\xA9.json", "caf\xC3\xA9.json"},
      // 199 ASCII bytes then a two-byte character that would straddle the 200-byte limit.
      {nullptr, std::string(199, 'a')},
  };
  for (const auto& c : cases) {
    // The null row stands for a 203-byte name: 199 letters, a two-byte character and "zz". Cutting
    // at 200 would split the character, so the result stops at 199.
    const std::string given = c.given != nullptr ? c.given : std::string(199, 'a') + "\xC3\xA9zz";
    SCOPED_TRACE(given);
    EXPECT_EQ(uploadFileName(given), c.expected);
  }
}

TEST(Uploads, BytesLandUnderTheDataFolderAsGiven) {
  platform::testing::TempDir data;
  // The explicit length is needed because the first byte is zero, where construction from a plain
  // C string would stop.
  std::string bytes("\x00\xFF\r\n--boundary\x89PNG", 17);
  auto first = storeUpload(data.path(), "../evil.bin", platform::base64Encode(bytes));
  ASSERT_TRUE(first.ok()) << first.message();
  const fs::path path(first->path);
  EXPECT_EQ(first->fileName, "evil.bin");
  EXPECT_EQ(path.filename(), "evil.bin");
  EXPECT_EQ(path.parent_path().parent_path(), data.path() / "uploads");
  EXPECT_EQ(readBytes(path), bytes);

  // The same name twice keeps both files: each upload has a folder of its own.
  auto second = storeUpload(data.path(), "evil.bin", platform::base64Encode("other"));
  ASSERT_TRUE(second.ok()) << second.message();
  EXPECT_NE(second->path, first->path);
  EXPECT_EQ(readBytes(path), bytes);

  auto empty = storeUpload(data.path(), "empty.txt", "");
  ASSERT_TRUE(empty.ok()) << empty.message();
  EXPECT_EQ(readBytes(empty->path), "");
}

TEST(Uploads, RefusedContentsWriteNothing) {
  platform::testing::TempDir data;
  const std::string atLimit(static_cast<std::size_t>(kMaxUploadBytes), 'x');
  const struct {
    const char* why;
    std::string base64;
    const char* message;
  } cases[] = {
      {"not Base64", "%%%%", "The file could not be attached: "},
      {"one byte over the limit", platform::base64Encode(atLimit + "y"),
       "The file is too large to attach: 50.0 MB, the limit is 50 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto stored = storeUpload(data.path(), "a.bin", c.base64);
    ASSERT_FALSE(stored.ok());
    // Just the start is compared, since the Base64 message goes on after its colon.
    EXPECT_TRUE(stored.message().starts_with(c.message)) << stored.message();
  }
  // The uploads folder may exist after a refusal, as long as it is empty.
  EXPECT_FALSE(fs::exists(data.path() / "uploads") && !fs::is_empty(data.path() / "uploads"));

  // The limit is inclusive: exactly kMaxUploadBytes is stored, one byte more is refused.
  auto exact = storeUpload(data.path(), "a.bin", platform::base64Encode(atLimit));
  ASSERT_TRUE(exact.ok()) << exact.message();
  EXPECT_EQ(fs::file_size(exact->path), atLimit.size());
}

}  // namespace
}  // namespace vorlent::engine
