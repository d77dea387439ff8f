/*
 * Tests the assembled application store: which slices it has, and what survives a restart. A
 * restart is played by building a store with its persistence over a directory, changing it,
 * flushing, destroying it, and building a second one over the same directory. The second run must
 * see the persisted state, but neither the in-memory slices nor the secret value.
 */
#include "store/app_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "store/manual_executor.h"
#include "store/persistence.h"
#include "store/storage_persist_target.h"

namespace vorlent::store {
namespace {

namespace fs = std::filesystem;

TEST(AppStore, HasTheThirteenSlicesInOrder) {
  const AppStore app = createAppStore();
  const Json state = app.store->snapshot();
  std::vector<std::string> keys;
  for (const auto& item : state.items()) keys.push_back(item.key());
  // Thirteen slices in the order they are expected, followed by the "_persist" entry, which the
  // snapshot adds to them.
  EXPECT_EQ(keys, (std::vector<std::string>{"request", "environment", "collection", "ui", "history",
                                            "responseBodyCache", "favorites", "cookieJar", "recents",
                                            "workspaceSync", "workspaceIntent", "secretRuntime",
                                            "openapi", "_persist"}));
  // The slices say for themselves whether they are persisted, and Persistence has its own list of
  // keys. The two must name the same slices in the same order, so a change to one needs the other.
  std::vector<std::string> persisted;
  for (const auto& slice : app.store->slices()) {
    if (slice->persisted()) persisted.emplace_back(slice->key());
  }
  EXPECT_EQ(persisted, Persistence::persistedKeys());
}

class AppStoreRestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed can be the same in another run, so SetUp also clears whatever an interrupted run
    // left behind.
    dir = fs::temp_directory_path() /
          ("vorlent-restart-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Persistence is built on the store and the executor. It is declared last so that it is
  // destroyed first, while both still exist.
  struct Running {
    AppStore app;
    ManualExecutor executor;
    std::unique_ptr<Persistence> persistence;
  };

  // Returns the parts on the heap, so the executor and store that persistence was given stay at
  // the same address. Serves the first run, with nothing on disk yet, as well as the second.
  std::unique_ptr<Running> start() {
    auto running = std::make_unique<Running>();
    running->app = createAppStore();
    running->persistence = std::make_unique<Persistence>(
        *running->app.store,
        std::make_shared<StoragePersistTarget>(std::make_shared<platform::KeyValueStorage>(dir)),
        running->executor);
    // Having nothing to restore is acceptable; a failed read is not. This is EXPECT because ASSERT
    // needs a function that returns void.
    EXPECT_NE(running->persistence->restore(), RestoreOutcome::ReadFailed);
    running->persistence->markRestoreComplete();
    return running;
  }

  fs::path dir;
};

TEST_F(AppStoreRestartTest, PersistedSlicesComeBackAndInMemoryOnesDoNot) {
  {
    // The enclosing block destroys the first run before the second one opens the same directory.
    auto first = start();
    Store& store = *first->app.store;
    store.dispatch({"request/setUrl", "https://api.example.com/users"});
    store.dispatch({"collection/addCollection", {{"name", "API"}, {"description", ""}}});
    store.dispatch({"ui/setTheme", "dark"});
    store.dispatch({"environment/addEnvironment", {{"id", "env-1"}, {"name", "Dev"}}});
    // The secret's value has to turn up in the secretRuntime slice, which the checks below search
    // as text.
    store.dispatch({"environment/addTypedVariable",
                    {{"environmentId", "env-1"}, {"key", "token"}, {"value", "s3cret"},
                     {"type", "secret"}, {"source", "user"}}});
    store.dispatch({"workspaceIntent/openModal", nullptr});
    // Work queued on the manual executor runs only when asked, so it is run before the flush
    // writes the state out.
    first->executor.runPending();
    ASSERT_TRUE(first->persistence->flush().ok());
    EXPECT_EQ(store.snapshot()["secretRuntime"].dump().find("s3cret") != std::string::npos, true)
        << "the secret is usable while running";
  }
  ASSERT_TRUE(fs::exists(dir / "storage" / "persist_root.json"));

  auto second = start();
  const Json state = second->app.store->snapshot();
  EXPECT_EQ(state["request"]["url"], "https://api.example.com/users");
  EXPECT_EQ(state["collection"]["collections"][0]["name"], "API");
  EXPECT_EQ(state["ui"]["theme"], "dark");
  EXPECT_EQ(state["environment"]["environments"][0]["name"], "Dev");
  EXPECT_EQ(state["workspaceIntent"]["isModalOpen"], false) << "in-memory slices start fresh";
  EXPECT_EQ(state["_persist"]["rehydrated"], true);
  EXPECT_EQ(state["secretRuntime"].dump().find("s3cret"), std::string::npos);

  std::ifstream file(dir / "storage" / "persist_root.json");
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration. Searching the raw text finds the secret under whatever key it might be stored.
  const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored.find("s3cret"), std::string::npos) << "secret values never reach the disk";
}

}  // namespace
}  // namespace vorlent::store
