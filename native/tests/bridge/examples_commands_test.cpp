/*
 * Runs the command that loads the example workspace, then checks the workspace on its own. The
 * fixture registers the command in a table, and a call goes through that table into the app's
 * store; the assertions then read the slices and the change tracker of that same app. The
 * remaining tests skip the store and inspect the built workspace and the base URLs taken from the
 * process environment. The fixture passes its own base URLs, so its tests do not depend on that
 * environment.
 */
#include "bridge/examples_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "store/app_store.h"
#include "store/change_tracker.h"
#include "store/collection_slice.h"
#include "store/environment_slice.h"
#include "store/request_slice.h"

namespace vorlent::bridge {
namespace {

class ExamplesCommandsTest : public ::testing::Test {
 protected:
  ExamplesCommandsTest() { examples.registerCommands(table); }

  Result<Json> load() { return table.call("examples_load", Json::object()); }

  const store::CollectionState& collections() const {
    return app.store->get<store::CollectionSlice>().state();
  }
  const store::EnvironmentState& environments() const {
    return app.store->get<store::EnvironmentSlice>().state();
  }

  // Declared before the commands, which are built from its store; the constructor body registers
  // them once all three members exist.
  store::AppStore app = store::createAppStore();
  // The two addresses differ in their path, so a test can tell which one ended up in which
  // variable.
  ExamplesCommands examples{*app.store, {"http://127.0.0.1:9/jp", "http://127.0.0.1:9/hb"}};
  CommandTable table;
};

// std::get throws if an item is a folder, so this suits folders that hold nothing but requests.
std::vector<std::string> namesIn(const model::Folder& folder) {
  std::vector<std::string> names;
  for (const auto& item : folder.items) names.push_back(std::get<model::SavedRequest>(item).name);
  return names;
}

TEST_F(ExamplesCommandsTest, LoadsSelectsAndOpensTheFirstRequestAndMarksBothForTheWorkspace) {
  const auto reply = load();
  ASSERT_TRUE(reply.ok()) << reply.message();
  EXPECT_EQ(*reply, (Json{{"collectionId", "example-collection-vorlent"},
                          {"environmentId", "example-env-vorlent"},
                          {"requestId", "req-jp-get-posts"}}));

  ASSERT_EQ(collections().collections.size(), 1U);
  EXPECT_EQ(collections().activeCollectionId, "example-collection-vorlent");
  EXPECT_EQ(collections().activeItemId, "req-jp-get-posts");
  EXPECT_EQ(environments().activeEnvironmentId, "example-env-vorlent");
  const model::Environment* environment =
      store::findEnvironment(environments(), "example-env-vorlent");
  ASSERT_NE(environment, nullptr);
  EXPECT_EQ(model::getText(environment->variables, "jsonplaceholder_url"), "http://127.0.0.1:9/jp");
  EXPECT_EQ(model::getText(environment->variables, "httpbin_url"), "http://127.0.0.1:9/hb");

  const model::RequestSpec& editor = app.store->get<store::RequestSlice>().state();
  // The editor keeps the placeholder; the address itself lives in the environment's variables
  // checked above.
  EXPECT_EQ(editor.url, "{{jsonplaceholder_url}}/posts");
  // Two ids are in play: the editor holds the inner request's id, and sourceInfo points back to
  // the saved item it came from.
  EXPECT_EQ(editor.id, "req-jp-get-posts-inner");
  ASSERT_TRUE(editor.sourceInfo.has_value());
  EXPECT_EQ(editor.sourceInfo->collectionId, "example-collection-vorlent");
  EXPECT_EQ(editor.sourceInfo->requestId, "req-jp-get-posts");
  EXPECT_EQ(editor.sourceInfo->requestName, "Get All Posts");

  EXPECT_EQ(app.changes->changedCollectionIds(),
            std::vector<std::string>{"example-collection-vorlent"});
  EXPECT_EQ(app.changes->changedEnvironmentIds(), std::vector<std::string>{"example-env-vorlent"});
}

TEST_F(ExamplesCommandsTest, LoadingAgainMergesIntoTheExampleInsteadOfAddingACopy) {
  ASSERT_TRUE(load().ok());
  // Removing one of the two folders gives the second load something to restore: items go 2, 1, 2,
  // while the collection and environment counts end at 1.
  ASSERT_TRUE(app.store
                  ->dispatch(store::Action("collection/deleteItem",
                                           {{"collectionId", "example-collection-vorlent"},
                                            {"itemId", "folder-httpbin"}}))
                  .ok());
  ASSERT_EQ(collections().collections.front().items.size(), 1U);
  ASSERT_TRUE(load().ok());
  ASSERT_EQ(collections().collections.size(), 1U);
  EXPECT_EQ(collections().collections.front().items.size(), 2U);
  EXPECT_EQ(environments().environments.size(), 1U);
}

TEST(ExampleWorkspace, HoldsTheTwoFoldersWithTheirRequestsAndPrettyBodies) {
  // Empty base URLs are enough here, since the request URLs hold placeholders and not addresses.
  const ExampleWorkspace workspace = buildExampleWorkspace({});
  ASSERT_EQ(workspace.collection.items.size(), 2U);
  const auto& jp = std::get<model::Folder>(workspace.collection.items[0]);
  const auto& hb = std::get<model::Folder>(workspace.collection.items[1]);
  EXPECT_EQ(namesIn(jp),
            (std::vector<std::string>{"Get All Posts", "Get Single Post", "Create Post",
                                      "Update Post", "Delete Post", "Get Post Comments"}));
  EXPECT_EQ(namesIn(hb),
            (std::vector<std::string>{"Test GET", "Test POST", "Inspect Headers",
                                      "Test Status Code", "Test Delay (2s)", "Get IP Address"}));

  // A case refers to a folder inside `workspace`, which must outlive the list.
  struct Case {
    const model::Folder& folder;
    std::size_t at;
    const char* method;
    const char* url;
    const char* bodyType;
    const char* json;
  };
  // Bodies are compared as exact text, so the two-space indentation, the key order and the
  // unresolved {{$timestamp}} count; requests of type "none" still carry "{}".
  const std::vector<Case> cases = {
      {jp, 0, "GET", "{{jsonplaceholder_url}}/posts", "none", "{}"},
      {jp, 2, "POST", "{{jsonplaceholder_url}}/posts", "json",
       "{\n  \"title\": \"My New Post\",\n  \"body\": \"This is the content of my post.\",\n"
       "  \"userId\": 1\n}"},
      {jp, 3, "PUT", "{{jsonplaceholder_url}}/posts/1", "json",
       "{\n  \"id\": 1,\n  \"title\": \"Updated Post Title\",\n  \"body\": \"Updated content.\",\n"
       "  \"userId\": 1\n}"},
      {jp, 4, "DELETE", "{{jsonplaceholder_url}}/posts/1", "none", "{}"},
      {hb, 1, "POST", "{{httpbin_url}}/post", "json",
       "{\n  \"message\": \"Hello from Vorlent!\",\n  \"timestamp\": \"{{$timestamp}}\"\n}"},
      {hb, 4, "GET", "{{httpbin_url}}/delay/2", "none", "{}"},
  };
  for (const auto& c : cases) {
    const auto& saved = std::get<model::SavedRequest>(c.folder.items.at(c.at));
    EXPECT_EQ(saved.request.method, c.method) << saved.name;
    EXPECT_EQ(saved.request.url, c.url) << saved.name;
    EXPECT_EQ(saved.request.bodyType, c.bodyType) << saved.name;
    EXPECT_EQ(saved.request.body.json, c.json) << saved.name;
    // The inner id is derived from the outer one, as in "req-jp-get-posts" and
    // "req-jp-get-posts-inner".
    EXPECT_EQ(saved.request.id, saved.id + "-inner");
    EXPECT_EQ(saved.request.auth.type, "none");
  }
}

TEST(ExampleWorkspace, BaseUrlsComeFromTheEnvironmentWhenSet) {
  // NOLINTBEGIN(concurrency-mt-unsafe)
  ::unsetenv("VORLENT_EXAMPLES_BASE_URL");
  // The variable was cleared first, so a value inherited from the shell cannot hide the defaults.
  EXPECT_EQ(exampleBaseUrlsFromEnvironment().httpBin, "https://httpbin.org");
  EXPECT_EQ(exampleBaseUrlsFromEnvironment().jsonPlaceholder,
            "https://jsonplaceholder.typicode.com");
  ::setenv("VORLENT_EXAMPLES_BASE_URL", "http://127.0.0.1:4000", 1);
  // One variable replaces both base URLs. The result is held in `local` before the variable is
  // cleared again, so the setting does not reach later tests in this process.
  const ExampleBaseUrls local = exampleBaseUrlsFromEnvironment();
  ::unsetenv("VORLENT_EXAMPLES_BASE_URL");
  // NOLINTEND(concurrency-mt-unsafe)
  EXPECT_EQ(local.httpBin, "http://127.0.0.1:4000");
  EXPECT_EQ(local.jsonPlaceholder, "http://127.0.0.1:4000");
}

}  // namespace
}  // namespace vorlent::bridge
