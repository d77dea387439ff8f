/*
 * Drives the host's file, storage and upload commands by name through a CommandTable and checks
 * both the replies and what is left on disk. Each test gets its own folder under the system's
 * temporary directory, with `work` for files named by path and `data` as the folder handed to the
 * commands. Upload commands are registered separately, in the test that needs them, so they are
 * absent from the list of names checked here.
 */
#include "bridge/host_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vorlent::bridge {
namespace {

namespace fs = std::filesystem;

class HostCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("vorlent-host-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that ended before TearDown may have left.
    fs::remove_all(root);
    fs::create_directories(root / "work");
    // `data` is not created here; the storage test checks that the command makes the folder it
    // needs.
    registerHostCommands(table, {root / "data"});
  }
  void TearDown() override { fs::remove_all(root); }

  Result<Json> call(const char* name, Json args) { return table.call(name, args); }

  fs::path root;
  CommandTable table;
};

TEST_F(HostCommandsTest, ExposesTheSeventeenHostCommands) {
  // Names are compared in order, so a new command goes in at its alphabetical place.
  const std::vector<std::string> expected{
      "create_dir",         "get_folder_mtime", "get_stored_data", "join_path",
      "normalize_path",     "open_folder",      "path_exists",     "read_binary_file",
      "read_dir",           "read_file",        "remove_dir",      "remove_file",
      "remove_stored_data", "resolve_child",    "set_stored_data", "write_binary_file",
      "write_file"};
  EXPECT_EQ(table.names(), expected);
}

TEST_F(HostCommandsTest, WriteWithoutContentsIsRejectedAndWritesNothing) {
  const auto target = (root / "work" / "a.json").string();
  auto result = call("write_file", {{"path", target}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.message(),
            "invalid args `contents` for command `write_file`: missing required key `contents`");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(target + ".tmp"));
}

TEST_F(HostCommandsTest, FilesRoundTripThroughTheTable) {
  const auto dir = (root / "work").string();
  const auto file = (root / "work" / "b.txt").string();
  ASSERT_TRUE(call("write_file", {{"path", file}, {"contents", "héllo"}}).ok());
  EXPECT_EQ(call("read_file", {{"path", file}}).value(), Json("héllo"));
  ASSERT_TRUE(call("create_dir", {{"path", dir + "/a"}}).ok());

  auto listing = call("read_dir", {{"path", dir}});
  ASSERT_TRUE(listing.ok()) << listing.message();
  ASSERT_EQ(listing.value().size(), 2U);
  for (const auto& entry : listing.value()) {
    std::vector<std::string> keys;
    for (const auto& item : entry.items()) keys.push_back(item.key());
    // This pins the key order too, which is not alphabetical.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "path", "is_dir"}));
    // The check does not depend on the order of the entries: "a" is the folder and b.txt the file.
    EXPECT_EQ(entry["is_dir"].get<bool>(), entry["name"] == "a");
  }
  EXPECT_EQ(call("path_exists", {{"path", dir + "/missing"}}).value(), Json(false));
  EXPECT_EQ(
      call("join_path", {{"base", "/w"}, {"parts", {"collections", "api/users.json"}}}).value(),
      Json("/w/collections/api/users.json"));
  EXPECT_EQ(call("read_file", {{"path", dir + "/missing"}}).message(), "No such file or directory");
}

TEST_F(HostCommandsTest, StorageAnswersNullThenTheStoredText) {
  // A key without a value is a successful null, not a failure, and this first read already creates
  // the storage folder.
  EXPECT_EQ(call("get_stored_data", {{"key", "__ping__"}}).value(), Json(nullptr));
  EXPECT_TRUE(fs::is_directory(root / "data" / "storage"));
  ASSERT_TRUE(call("set_stored_data", {{"key", "persist:root"}, {"value", "{\"a\":1}"}}).ok());
  EXPECT_EQ(call("get_stored_data", {{"key", "persist:root"}}).value(), Json("{\"a\":1}"));
  // The colon in the key becomes an underscore in the file name.
  EXPECT_TRUE(fs::exists(root / "data" / "storage" / "persist_root.json"));
  ASSERT_TRUE(call("remove_stored_data", {{"key", "persist:root"}}).ok());
  EXPECT_EQ(call("get_stored_data", {{"key", "persist:root"}}).value(), Json(nullptr));
}

TEST_F(HostCommandsTest, UploadKeepsTheBytesInsideTheDataFolder) {
  registerUploadCommands(table, {root / "data"});
  // "\0\xFF<>" as Base64: bytes that are not text arrive unchanged.
  auto reply = call("upload_file", {{"name", "../../work/x.bin"}, {"contents", "AP88Pg=="}});
  ASSERT_TRUE(reply.ok()) << reply.message();
  const fs::path stored(reply.value().at("path").get<std::string>());
  EXPECT_EQ(reply.value().at("fileName"), "x.bin");
  // Two parent steps lead back to `uploads`, so the file sits in a subfolder there, under the last
  // part of the given name.
  EXPECT_EQ(stored.parent_path().parent_path(), root / "data" / "uploads");
  std::ifstream in(stored, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The length 4 is needed: the literal starts with a zero byte, which would otherwise end it at
  // once.
  EXPECT_EQ(bytes, std::string("\0\xFF<>", 4));
  // Seen from data/uploads, the given name would lead to this path, whose folder exists, so a
  // write there would show.
  EXPECT_FALSE(fs::exists(root / "work" / "x.bin"));

  EXPECT_FALSE(call("upload_file", {{"name", "a"}, {"contents", "not base64!"}}).ok());
}

}  // namespace
}  // namespace vorlent::bridge
