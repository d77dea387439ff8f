#include "workspace/folder_reader.h"

#include <gtest/gtest.h>

#include "model/tree.h"
#include "platform/file_commands.h"
#include "workspace/folder_writer.h"
#include "workspace_fixture.h"

namespace vorlent::workspace {
namespace {

using testing::TempDir;
using testing::writeBytes;

TEST(ReadWorkspace, RoundTripKeepsIdsOrderAndContents) {
  TempDir dir;
  auto small = testing::smallWorkspace();
  // Enough siblings that a listing in any order would show if the order were lost.
  for (int i = 0; i < 12; ++i) {
    small.collections[1].items.emplace_back(
        testing::simpleRequest("r" + std::to_string(i), "Request " + std::to_string(11 - i),
                               "https://x/" + std::to_string(i)));
  }
  model::Collection third;
  third.id = "c-third";
  third.name = "A first by name";
  small.collections.push_back(third);
  ASSERT_TRUE(writeWorkspaceInto(small.collections, small.environments, dir.str(), "Mine").success);

  const ReadResult read = readWorkspace(dir.str());
  ASSERT_TRUE(read.success) << read.error;
  EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
  EXPECT_EQ(read.workspaceName, "Mine");
  EXPECT_EQ(testing::asJson(read.collections), testing::asJson(small.collections));
  EXPECT_EQ(read.counts, (ReadCounts{3, 14, 1, 2}));
  ASSERT_EQ(read.environments.size(), 2U);
  EXPECT_EQ(read.environments[0].id, "e-dev");
  EXPECT_EQ(model::flatten(read.environments[0].variables),
            (model::TextMap{{"baseUrl", "https://api.example.com"},
                            {"greeting", "a b"},
                            {"winPath", "C:\\new"},
                            {"quoteMe", "say \"hi\""},
                            {"GITHUB_TOKEN", "{{GITHUB_TOKEN}}"},
                            {"password", ""},
                            {"empty", ""}}));
}

// A team-sized workspace, written whole and read back: nothing renamed, reordered or lost
// among 10,151 files, and a second write of it changes no file.
TEST(ReadWorkspace, TenThousandRequestsInFiftyFoldersAndAHundredEnvironmentsReadBackAsWritten) {
  TempDir dir;
  std::vector<model::Collection> collections;
  int n = 0;
  for (int c = 0; c < 5; ++c) {
    model::Collection collection;
    collection.id = "collection-" + std::to_string(c);
    collection.name = "Service " + std::to_string(c);
    for (int f = 0; f < 10; ++f) {
      model::Folder folder;
      folder.id = collection.id + "-folder-" + std::to_string(f);
      // Names out of sorting order, so a reader that listed the directory would reorder them.
      folder.name = "Area " + std::to_string(9 - f);
      for (int r = 0; r < 200; ++r, ++n) {
        auto request = testing::simpleRequest("request-" + std::to_string(n),
                                              "Get item " + std::to_string(199 - r),
                                              "{{baseUrl}}/items/" + std::to_string(n));
        request.request.method = r % 3 == 0 ? "POST" : "GET";
        request.request.headers.push_back({"Accept", "application/json", true, {}});
        if (r % 3 == 0) {
          request.request.bodyType = "json";
          request.request.body.json = R"({"count": )" + std::to_string(r) + "}";
        }
        folder.items.emplace_back(std::move(request));
      }
      collection.items.emplace_back(std::move(folder));
    }
    collections.push_back(std::move(collection));
  }
  std::vector<model::Environment> environments;
  for (int e = 0; e < 100; ++e) {
    model::Environment environment;
    environment.id = "environment-" + std::to_string(e);
    environment.name = "Stage " + std::to_string(99 - e);
    for (int v = 0; v < 20; ++v) {
      environment.variables.set("VAR_" + std::to_string(v),
                                "value " + std::to_string(e) + "/" + std::to_string(v));
    }
    environments.push_back(std::move(environment));
  }
  ASSERT_TRUE(writeWorkspaceInto(collections, environments, dir.str(), "Team").success);

  const ReadResult read = readWorkspace(dir.str());
  ASSERT_TRUE(read.success) << read.error;
  EXPECT_EQ(read.counts.requests, 10'000);
  EXPECT_EQ(testing::asJson(read.collections), testing::asJson(collections));
  ASSERT_EQ(read.environments.size(), environments.size());
  for (std::size_t e = 0; e < environments.size(); ++e) {
    EXPECT_EQ(read.environments[e].id, environments[e].id);
    EXPECT_EQ(read.environments[e].name, environments[e].name);
    EXPECT_EQ(model::flatten(read.environments[e].variables),
              model::flatten(environments[e].variables));
  }
  const auto again = writeWorkspaceInto(collections, environments, dir.str(), "Team");
  ASSERT_TRUE(again.success);
  EXPECT_EQ(again.counts.filesWritten, 0);
}

TEST(ReadWorkspace, TheCommittedFolderReadsAsTheStoreThatWroteIt) {
  const ReadResult read = readWorkspace(testing::expectedFolder().string());
  ASSERT_TRUE(read.success);
  EXPECT_EQ(testing::asJson(read.collections),
            testing::asJson(testing::smallWorkspace().collections));
}

TEST(ReadWorkspace, FolderOrderPutsAFolderBeforeARequestListedFirst) {
  TempDir dir;
  const std::string folder = dir.str("collections/c/auth-parent");
  ASSERT_TRUE(platform::createDir(folder + "/auth"));
  writeBytes(dir.path() / "workspace.json", R"({"type":"pellax_workspace","name":"W"})");
  writeBytes(dir.path() / "collections/c/_collection.json", R"({"id":"c","name":"C"})");
  writeBytes(folder + "/_folder.json",
             R"({"id":"p","name":"Parent","order":["auth/","login.json"]})");
  writeBytes(folder + "/login.json", R"({"id":"l","name":"Login","request":{}})");
  writeBytes(folder + "/auth/_folder.json", R"({"id":"a","name":"Auth"})");
  writeBytes(folder + "/extra.json", R"({"name":"Extra","request":{}})");
  writeBytes(folder + "/broken.json", "{");

  const ReadResult read = readWorkspace(dir.str());
  ASSERT_EQ(read.collections.size(), 1U);
  const auto& parent = std::get<model::Folder>(read.collections[0].items[0]);
  ASSERT_EQ(parent.items.size(), 3U);
  EXPECT_EQ(model::itemName(parent.items[0]), "Auth");
  EXPECT_EQ(model::itemName(parent.items[1]), "Login");
  EXPECT_EQ(model::itemName(parent.items[2]), "Extra");
  EXPECT_EQ(model::itemId(parent.items[2]).size(), 36U);  // a new id
  ASSERT_EQ(read.warnings.size(), 1U);
  EXPECT_EQ(read.warnings[0],
            "[Workspace Import] Failed to parse request file: " + folder + "/broken.json");
}

TEST(ReadWorkspace, SiblingsWhoseNamesSanitiseAlikeBothReadBack) {
  TempDir dir;
  model::Collection collection;
  collection.id = "c";
  collection.name = "C";
  collection.items.emplace_back(testing::simpleRequest("11111111-aaaa", "Get user", "https://1"));
  collection.items.emplace_back(testing::simpleRequest("22222222-bbbb", "get USER!", "https://2"));
  model::Folder folder;
  folder.id = "33333333-cccc";
  folder.name = "get-user.json";
  collection.items.emplace_back(folder);
  model::Collection twin = collection;
  twin.id = "44444444-dddd";
  twin.name = "c";
  ASSERT_TRUE(writeWorkspaceInto({collection, twin}, {}, dir.str(), "W").success);

  const ReadResult read = readWorkspace(dir.str());
  ASSERT_EQ(read.collections.size(), 2U);
  EXPECT_EQ(read.collections[0], collection);
  EXPECT_EQ(read.collections[1], twin);
}

TEST(ReadWorkspace, ARenamedCollectionNeverReadsTwice) {
  TempDir dir;
  auto small = testing::smallWorkspace();
  ASSERT_TRUE(writeWorkspaceInto(small.collections, small.environments, dir.str(), "W").success);
  const std::string oldDir = dir.str("collections/users-and-orders-v2");
  std::filesystem::copy(oldDir, dir.str("old-copy"), std::filesystem::copy_options::recursive);

  small.collections[0].name = "People";
  ASSERT_TRUE(writeCollection(small.collections, 0, dir.str()));
  EXPECT_FALSE(platform::pathExists(oldDir));
  EXPECT_EQ(readWorkspace(dir.str()).collections, small.collections);

  // A stale directory another program left (or one this writer could not remove) is ignored.
  std::filesystem::rename(dir.str("old-copy"), oldDir);
  platform::testing::setMtime(oldDir + "/_collection.json", 1'700'000'000);
  const ReadResult read = readWorkspace(dir.str());
  ASSERT_EQ(read.collections.size(), 2U);
  EXPECT_EQ(read.collections[0].name, "People");
}

TEST(ReadWorkspace, EnvironmentProblemsAreWarnings) {
  TempDir dir;
  ASSERT_TRUE(platform::createDir(dir.str("environments")));
  writeBytes(dir.path() / "workspace.json", R"({"type":"other","name":"W"})");
  writeBytes(dir.path() / "outside.env", "STOLEN=1");
  writeBytes(dir.path() / "environments/_manifest.json", R"({"environments":[
      {"id":"a","name":"Missing","file":"missing.env"},
      {"id":"b","name":"Escape","file":"../outside.env"},
      {"name":"Good","file":"good.env"}]})");
  writeBytes(dir.path() / "environments/good.env", "# c\nPATH_LIKE=\"back\\\\n\"\n");

  const ReadResult read = readWorkspace(dir.str());
  ASSERT_TRUE(read.success);
  EXPECT_EQ(read.warnings,
            (std::vector<std::string>{"workspace.json does not have type \"pellax_workspace\"",
                                      "Environment file not found (may be gitignored): missing.env",
                                      "Could not read environment file: ../outside.env"}));
  ASSERT_EQ(read.environments.size(), 3U);
  EXPECT_TRUE(read.environments[0].variables.empty());
  EXPECT_TRUE(read.environments[1].variables.empty());
  EXPECT_EQ(model::flatten(read.environments[2].variables),
            (model::TextMap{{"PATH_LIKE", "back\\n"}}));
}

TEST(ValidateWorkspace, NamesWhatIsMissing) {
  TempDir empty;
  const auto none = validateWorkspace(empty.str());
  EXPECT_FALSE(none.valid);
  EXPECT_EQ(none.name, "Unknown Workspace");
  EXPECT_EQ(none.errors, (std::vector<std::string>{
                             "Missing workspace.json - this may not be a valid Pellax workspace",
                             "No collections or environments found in workspace"}));
  EXPECT_TRUE(isEmptyFolder(empty.str()));
  EXPECT_FALSE(isWorkspace(empty.str()));

  TempDir dir;
  const auto small = testing::smallWorkspace();
  ASSERT_TRUE(writeWorkspaceInto(small.collections, small.environments, dir.str(), "W").success);
  const auto good = validateWorkspace(dir.str());
  EXPECT_TRUE(good.valid);
  EXPECT_EQ(good.environmentNames, (std::vector<std::string>{"Dev Env", "Empty"}));
  EXPECT_EQ(good.collectionCount, 2);
  EXPECT_TRUE(isWorkspace(dir.str()));
  EXPECT_FALSE(isEmptyFolder(dir.str()));
  writeBytes(dir.path() / "workspace.json", "{");
  EXPECT_EQ(validateWorkspace(dir.str()).errors,
            std::vector<std::string>{"Failed to parse workspace.json"});
}

TEST(FolderChangeStamp, MovesForEverythingTheReaderReads) {
  TempDir dir;
  const auto small = testing::smallWorkspace();
  ASSERT_TRUE(writeWorkspaceInto(small.collections, small.environments, dir.str(), "W").success);
  const std::vector<std::string> changes = {"workspace.json", "environments/dev-env.env",
                                            "environments/_manifest.json",
                                            "collections/users-and-orders-v2/list-users.json"};
  std::int64_t second = 1'800'000'000;
  for (const auto& relative : changes) {
    // Every entry old, then the one file newer.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      platform::testing::setMtime(entry.path(), 1'700'000'000);
    }
    platform::testing::setMtime(dir.path(), 1'700'000'000);
    const auto before = folderChangeStamp(dir.str());
    platform::testing::setMtime(dir.path() / relative, ++second);
    const auto after = folderChangeStamp(dir.str());
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*after, second * 1000) << relative;
    EXPECT_GT(*after, *before) << relative;
  }
  // Removing a whole collection shows in the collections directory's own time.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    platform::testing::setMtime(entry.path(), 1'700'000'000);
  }
  const auto before = *folderChangeStamp(dir.str());
  std::filesystem::remove_all(dir.path() / "collections/café-tests");
  EXPECT_GT(*folderChangeStamp(dir.str()), before);
  EXPECT_FALSE(folderChangeStamp(dir.str("gone")).has_value());
}

}  // namespace
}  // namespace vorlent::workspace
