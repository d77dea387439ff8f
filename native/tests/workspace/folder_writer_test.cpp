#include "workspace/folder_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/file_commands.h"
#include "workspace/folder_reader.h"
#include "workspace_fixture.h"

namespace vorlent::workspace {
namespace {

using testing::filesBelow;
using testing::readBytes;
using testing::TempDir;

WriteOptions at(std::chrono::system_clock::time_point now) {
  WriteOptions options;
  options.now = now;
  return options;
}

TEST(FullWrite, MatchesTheHandWrittenFolderByteForByte) {
  TempDir dir;
  const auto small = testing::smallWorkspace();
  const FullWriteResult result = writeWorkspace(small.collections, small.environments, dir.str(),
                                                "Small Workspace", at(testing::fixedNow()));
  ASSERT_TRUE(result.success) << result.error;
  EXPECT_EQ(result.rootPath, dir.str("small-workspace"));
  EXPECT_EQ(result.counts, (WriteCounts{2, 2, 1, 2, 10}));

  const auto written = filesBelow(dir.path() / "small-workspace");
  const auto expected = filesBelow(testing::expectedFolder());
  for (const auto& [path, bytes] : expected) {
    ASSERT_TRUE(written.contains(path)) << path;
    EXPECT_EQ(written.at(path), bytes) << path;
  }
  for (const auto& [path, bytes] : written) EXPECT_TRUE(expected.contains(path)) << path;
}

TEST(FullWrite, NoSecretValueReachesAnyFile) {
  TempDir dir;
  auto small = testing::smallWorkspace();
  // A typed secret keeps no value in the record; a recognised credential in a plain variable
  // is written as a reference to itself.
  const std::vector<std::string> secretValues = {testing::kTokenValue,
                                                 "sk_live_4eC39HqLyjWDarjtT1zdp7dc"};
  small.environments[1].variables.set("STRIPE_SECRET_KEY", secretValues[1]);
  const auto result = writeWorkspace(small.collections, small.environments, dir.str(), "S");
  ASSERT_TRUE(result.success) << result.error;
  for (const auto& [path, bytes] : filesBelow(dir.path())) {
    for (const auto& secret : secretValues) {
      EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << path;
    }
  }
  EXPECT_NE(readBytes(dir.path() / "s/environments/empty.env")
                .find("STRIPE_SECRET_KEY={{STRIPE_SECRET_KEY}}"),
            std::string::npos);
}

TEST(FullWrite, SecondWriteOfAnUnchangedWorkspaceTouchesNoFile) {
  TempDir dir;
  const auto small = testing::smallWorkspace();
  ASSERT_TRUE(writeWorkspaceInto(small.collections, small.environments, dir.str(), "W").success);
  const auto before = filesBelow(dir.path());
  const auto inodes = testing::inodesBelow(dir.path());

  const auto again = writeWorkspaceInto(small.collections, small.environments, dir.str(), "W",
                                        at(testing::fixedNow() + std::chrono::hours(5)));
  ASSERT_TRUE(again.success);
  EXPECT_EQ(again.counts.filesWritten, 0);
  EXPECT_EQ(filesBelow(dir.path()), before);
  EXPECT_EQ(testing::inodesBelow(dir.path()), inodes);
}

TEST(FullWrite, OneEditedRequestRewritesOneFile) {
  TempDir dir;
  auto small = testing::smallWorkspace();
  ASSERT_TRUE(writeWorkspaceInto(small.collections, small.environments, dir.str(), "W").success);
  const auto inodes = testing::inodesBelow(dir.path());

  std::get<model::SavedRequest>(small.collections[0].items[1]).request.url = "https://new";
  ASSERT_TRUE(writeCollection(small.collections, 0, dir.str()));
  auto after = testing::inodesBelow(dir.path());
  std::vector<std::string> changed;
  for (const auto& [path, inode] : after) {
    if (inodes.at(path) != inode) changed.push_back(path);
  }
  EXPECT_EQ(changed, std::vector<std::string>{"collections/users-and-orders-v2/list-users.json"});
}

TEST(FullWrite, RemovesWhatTheStoreNoLongerHolds) {
  TempDir dir;
  auto small = testing::smallWorkspace();
  ASSERT_TRUE(writeWorkspaceInto(small.collections, small.environments, dir.str(), "W").success);
  testing::writeBytes(dir.path() / "collections/notes.txt", "kept");

  // The last request of the folder, a whole collection and every environment go.
  std::get<model::Folder>(small.collections[0].items[0]).items.clear();
  small.collections.pop_back();
  small.environments.clear();
  ASSERT_TRUE(writeWorkspaceInto(small.collections, small.environments, dir.str(), "W").success);

  EXPECT_FALSE(platform::pathExists(dir.str("collections/users-and-orders-v2/auth/login.json")));
  EXPECT_TRUE(platform::pathExists(dir.str("collections/users-and-orders-v2/auth/_folder.json")));
  EXPECT_FALSE(platform::pathExists(dir.str("collections/café-tests")));
  EXPECT_TRUE(platform::pathExists(dir.str("collections/notes.txt")));
  EXPECT_FALSE(platform::pathExists(dir.str("environments/dev-env.env")));
  EXPECT_EQ(readBytes(dir.path() / "environments/_manifest.json"),
            "{\n  \"version\": \"1.0\",\n  \"environments\": [],\n  \"default\": null\n}");
  EXPECT_TRUE(readWorkspace(dir.str()).environments.empty());
}

TEST(WriteCollection, MovingARequestBetweenCollectionsShowsInBoth) {
  TempDir dir;
  auto small = testing::smallWorkspace();
  ASSERT_TRUE(writeWorkspaceInto(small.collections, small.environments, dir.str(), "W").success);
  small.collections[1].items.push_back(small.collections[0].items[1]);
  small.collections[0].items.pop_back();
  ASSERT_TRUE(writeCollection(small.collections, 0, dir.str()));
  ASSERT_TRUE(writeCollection(small.collections, 1, dir.str()));
  const auto read = readWorkspace(dir.str());
  ASSERT_EQ(read.collections.size(), 2U);
  EXPECT_EQ(read.collections[0].items.size(), 1U);
  EXPECT_EQ(testing::asJson(read.collections[1].items),
            testing::asJson(small.collections[1].items));
}

TEST(WriteEnvironment, RewritesTheManifestAndOneFile) {
  TempDir dir;
  auto small = testing::smallWorkspace();
  small.environments[1].variables.set("added", std::string("1"));
  ASSERT_TRUE(writeEnvironment(small.environments, 1, dir.str()));
  EXPECT_TRUE(platform::pathExists(dir.str("environments/_manifest.json")));
  EXPECT_TRUE(platform::pathExists(dir.str("environments/empty.env")));
  EXPECT_FALSE(platform::pathExists(dir.str("environments/dev-env.env")));
  EXPECT_FALSE(writeEnvironment(small.environments, 7, dir.str()));
}

TEST(NewProject, WritesTheCreatedFormOfEachFile) {
  TempDir dir;
  const auto small = testing::smallWorkspace();
  ASSERT_TRUE(writeNewProject({}, {}, dir.str(), "Vorlent Workspace", at(testing::fixedNow())));
  EXPECT_EQ(readBytes(dir.path() / "workspace.json"),
            "{\n  \"version\": \"1.0\",\n  \"type\": \"pellax_workspace\",\n"
            "  \"name\": \"Vorlent Workspace\",\n  \"description\": \"Created with Vorlent\",\n"
            "  \"created\": \"2024-05-01T09:30:00.000Z\"\n}");
  EXPECT_EQ(readBytes(dir.path() / ".gitignore").substr(0, 20), "# Vorlent Workspace\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "collections"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "environments"));
  EXPECT_FALSE(platform::pathExists(dir.str("environments/_manifest.json")));

  TempDir full;
  ASSERT_TRUE(writeNewProject(small.collections, small.environments, full.str(), "P",
                              at(testing::fixedNow())));
  const std::string meta = readBytes(full.path() / "collections/café-tests/_collection.json");
  EXPECT_EQ(meta.find("modified"), std::string::npos);
  EXPECT_EQ(readBytes(full.path() / "environments/_manifest.json").find("description"),
            std::string::npos);
  EXPECT_NE(readBytes(full.path() / "environments/dev-env.env").find("\n# Created: "),
            std::string::npos);
}

TEST(FullWrite, ReportsTheFirstFailureWithTheCountsReached) {
  TempDir dir;
  const auto small = testing::smallWorkspace();
  WriteOptions options;
  options.writeFile = [](const std::string& path, std::string_view text) {
    if (path.ends_with("list-users.json")) return Status::failure("No space left on device");
    return platform::writeFile(path, text);
  };
  const auto result =
      writeWorkspaceInto(small.collections, small.environments, dir.str(), "W", options);
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.error, "No space left on device");
  EXPECT_EQ(result.counts.requests, 1);
  EXPECT_EQ(result.counts.collections, 0);
}

// A writer killed after it wrote and synced the new contents, before the renames, leaves every
// old file whole; the leftover temporary is no request to the reader.
TEST(FullWrite, AWriterKilledBeforeTheRenameLeavesTheOldFileWhole) {
  TempDir dir;
  auto small = testing::smallWorkspace();
  ASSERT_TRUE(writeWorkspaceInto(small.collections, small.environments, dir.str(), "W").success);
  const auto before = filesBelow(dir.path());

  std::get<model::SavedRequest>(small.collections[0].items[1]).request.url = "https://changed";
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    WriteOptions options;
    options.beforeCommit = [] { ::raise(SIGKILL); };
    (void)writeCollection(small.collections, 0, dir.str(), options);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  const auto after = filesBelow(dir.path());
  for (const auto& [path, bytes] : before) EXPECT_EQ(after.at(path), bytes) << path;
  ASSERT_EQ(after.size(), before.size() + 1);  // the temporary sibling, whole
  for (const auto& [path, bytes] : after) {
    if (!before.contains(path)) {
      EXPECT_NE(bytes.find("https://changed"), std::string::npos);
    }
  }
  const auto read = readWorkspace(dir.str());
  EXPECT_EQ(testing::asJson(read.collections),
            testing::asJson(testing::smallWorkspace().collections));
  // The next write clears it away.
  ASSERT_TRUE(writeCollection(small.collections, 0, dir.str()));
  EXPECT_EQ(filesBelow(dir.path()).size(), before.size());
  EXPECT_EQ(testing::asJson(readWorkspace(dir.str()).collections),
            testing::asJson(small.collections));
}

// Many files are staged without a sync each and made durable together; all of them land.
TEST(FullWrite, AWriteOfManyFilesPutsEveryOneInPlace) {
  TempDir dir;
  model::Collection collection;
  collection.id = "many";
  collection.name = "Many";
  for (int i = 0; i < 40; ++i) {
    collection.items.emplace_back(
        testing::simpleRequest("r" + std::to_string(i), "R " + std::to_string(i), "https://m"));
  }
  const auto result = writeWorkspaceInto({collection}, {}, dir.str(), "W");
  ASSERT_TRUE(result.success) << result.error;
  EXPECT_EQ(result.counts.filesWritten, 43);
  for (const auto& [path, bytes] : filesBelow(dir.path())) {
    EXPECT_FALSE(path.ends_with(".tmp")) << path;
  }
  EXPECT_EQ(testing::asJson(readWorkspace(dir.str()).collections),
            testing::asJson(std::vector<model::Collection>{collection}));
}

}  // namespace
}  // namespace vorlent::workspace
