/*
 * Exercises the two-way connection between the store and a workspace folder on disk. Edits
 * dispatched to the store pass through the autosave trigger and reach the folder once the
 * hand-driven clock has moved far enough; changes in the folder come back through a sync, a focus
 * event or a discard. The fixture writes the folder, installs the trigger and then links, and the
 * tests check both sides as well as the recorded sync state. Failures are provoked by removing or
 * blocking real folders. The last two tests work without the fixture and cover refused links and
 * session backups.
 */
#include "workspace/workspace_sync.h"

#include <gtest/gtest.h>

#include "model/tree.h"
#include "platform/file_commands.h"
#include "store/app_store.h"
#include "store/collection_slice.h"
#include "store/environment_slice.h"
#include "store/manual_executor.h"
#include "store_fixture.h"
#include "workspace/folder_reader.h"
#include "workspace/folder_writer.h"
#include "workspace_fixture.h"

namespace vorlent::workspace {
namespace {

using namespace std::chrono_literals;
using store::Json;
using testing::TempDir;

// A store linked to a folder holding the small workspace, on a hand-driven clock.
class LinkedStore : public testing::StoreWithSync {
 protected:
  // The folder has to be complete before linking, since linking is what loads it into the store.
  void SetUp() override {
    executor.advance(100'000ms);
    const auto small = testing::smallWorkspace();
    ASSERT_TRUE(
        writeWorkspaceInto(small.collections, small.environments, folder.str(), "W").success);
    app.store->use(sync.autosaveTrigger());
    // Notes the clock time of each successful save, which lets the tests measure delays instead of
    // only seeing that a save took place.
    app.store->subscribe([this](const store::Action& action) {
      if (action.type == "workspaceSync/recordSuccessfulSave") saves.push_back(executor.now());
    });
    ASSERT_TRUE(sync.link(folder.str()).success);
  }

  void dispatch(std::string type, Json payload) {
    ASSERT_TRUE(app.store->dispatch(store::Action(std::move(type), std::move(payload))));
  }
  // The smallest edit the tests use to start autosave. It touches only the environment "e-dev", so
  // it gives no reason of its own to write a collection.
  void addVariable(const std::string& key) {
    dispatch("environment/addVariable",
             Json{{"environmentId", "e-dev"}, {"key", key}, {"value", "v"}});
  }
  [[nodiscard]] const store::WorkspaceSyncState& state() const {
    return app.store->get<store::WorkspaceSyncSlice>().state();
  }

  // Times on the executor's clock, oldest first. Tests clear it before a measurement so that
  // earlier saves do not count.
  std::vector<std::chrono::milliseconds> saves;
};

TEST_F(LinkedStore, LinkingReadsTheFolderIntoTheStore) {
  // Compared as JSON and in order, so the folder must also bring back the sequence of the
  // collections.
  EXPECT_EQ(testing::asJson(collections()), testing::asJson(testing::smallWorkspace().collections));
  ASSERT_TRUE(state().linkedWorkspace);
  EXPECT_EQ(state().linkedWorkspace->syncStatus, "idle");
  EXPECT_TRUE(state().linkedWorkspace->lastFolderMtime.has_value());
  EXPECT_FALSE(sync.hasLocalChanges());
  // The store was empty: everything was added. Read again, everything is updated.
  ASSERT_TRUE(state().lastApplyResult);
  EXPECT_EQ(state().lastApplyResult->added.size(), 7U);
  // With these options the folder is read again although nothing in it changed; the default
  // options skip such a sync, as a later test shows. The same 7 entries then move from added to
  // updated.
  ASSERT_TRUE(sync.syncFromFolder(folder.str(), {"merge", false}).success);
  EXPECT_EQ(state().lastApplyResult->updated.size(), 7U);
  EXPECT_TRUE(state().lastApplyResult->added.empty());
  EXPECT_TRUE(state().lastApplyResult->removedFromFolder.empty());
}

// The save falls at the later of two moments: 2000 ms after the last edit and 5000 ms after the
// previous save. An edit 1000 ms after a save could go at 3000 but must wait until 5000, which is
// 4000 after the edit. An edit at 4000 ms goes at 6000, past the limit, so 2000 remains.
TEST_F(LinkedStore, SavesTwoSecondsAfterTheLastChangeAndFiveAfterThePreviousSave) {
  struct Case {
    const char* name;
    std::chrono::milliseconds sinceLastSave;      // before the first edit; 0: no save yet
    std::vector<std::chrono::milliseconds> gaps;  // between edits
    std::chrono::milliseconds expectedAfterLastEdit;
  };
  const std::vector<Case> cases = {
      {"three edits 500 ms apart, long after a save", 10'000ms, {500ms, 500ms}, 2000ms},
      {"an edit one second after a save", 1000ms, {}, 4000ms},
      {"an edit four seconds after a save", 4000ms, {}, 2000ms},
      {"edits that keep coming delay the save", 10'000ms, {1500ms, 1500ms, 1500ms}, 2000ms},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A save to measure from.
    executor.advance(10'000ms);
    saves.clear();
    // The row number keeps keys of different rows apart. Advancing in steps of 1 ms below stops
    // the clock at the very moment of the save, which makes sinceLastSave exact.
    addVariable("prime" + std::to_string(n));
    while (saves.empty()) executor.advance(1ms);
    saves.clear();
    executor.advance(c.sinceLastSave);
    addVariable("first" + std::to_string(n));
    for (const auto gap : c.gaps) {
      executor.advance(gap);
      // Each gap is shorter than 2000 ms, so the next edit must restart the wait before it runs
      // out. In the last row this moves the save to 6500 ms after the first edit.
      EXPECT_TRUE(saves.empty());
      // The first row has two equal gaps and so sends the key "more0-500" twice; the expected 2000
      // ms holds only if the second one restarts the wait too.
      addVariable("more" + std::to_string(n) + "-" + std::to_string(gap.count()));
    }
    const auto lastEdit = executor.now();
    EXPECT_EQ(state().autosaveState, "PENDING");
    // Stopping 1 ms short and then taking the last step pins the save to one exact millisecond:
    // earlier and later both fail.
    executor.advance(c.expectedAfterLastEdit - 1ms);
    EXPECT_TRUE(saves.empty());
    executor.advance(1ms);
    ASSERT_EQ(saves.size(), 1U);
    EXPECT_EQ(saves[0] - lastEdit, c.expectedAfterLastEdit);
    EXPECT_EQ(state().autosaveState, "CLEAN");
    ++n;
  }
  // The timing alone does not show that anything was written, so keys from the first and last row
  // are looked up in the folder.
  const auto read = readWorkspace(folder.str());
  for (const char* name : {"first0", "more0-500", "first3", "more3-1500"}) {
    EXPECT_TRUE(read.environments[0].variables.find(name) != nullptr) << name;
  }
}

TEST_F(LinkedStore, TurningAutosaveOffCancelsThePendingSaveButKeepsTheChanges) {
  addVariable("x");
  EXPECT_TRUE(sync.savePending());
  sync.setAutosave(false);
  // A minute is far beyond both delays, so a timer that was still running would have fired.
  executor.advance(60'000ms);
  EXPECT_TRUE(saves.empty());
  EXPECT_TRUE(sync.hasLocalChanges());
  EXPECT_FALSE(state().autosaveEnabled);
  // The pre-switch check with the switch off refuses while changes are unsaved.
  const PreSwitchCheck check = sync.preSwitchCheck();
  EXPECT_FALSE(check.safe);
  EXPECT_EQ(check.reason, "You have unsaved changes. Save or discard before switching workspaces.");
  // An explicit save works with autosave off and clears the pending changes.
  EXPECT_TRUE(sync.saveNow().success);
  EXPECT_FALSE(sync.hasLocalChanges());
}

TEST_F(LinkedStore, DeletingARequestRemovesItsFileAndMovingOneWritesBothCollections) {
  dispatch("collection/deleteItem", Json{{"collectionId", "c-users"}, {"itemId", "r-login"}});
  // Long enough for both the 2 s quiet time and the 5 s distance from an earlier save.
  executor.advance(5000ms);
  EXPECT_FALSE(platform::pathExists(folder.str("collections/users-and-orders-v2/auth/login.json")));

  dispatch("collection/moveItemToCollection", Json{{"sourceCollectionId", "c-users"},
                                                   {"itemId", "r-list"},
                                                   {"targetCollectionId", "c-cafe"}});
  executor.advance(10'000ms);
  EXPECT_FALSE(platform::pathExists(folder.str("collections/users-and-orders-v2/list-users.json")));
  EXPECT_TRUE(platform::pathExists(folder.str("collections/café-tests/list-users.json")));
  // Comparing the whole folder with the store also catches leftovers and collections that the two
  // path checks do not look at.
  EXPECT_EQ(testing::asJson(readWorkspace(folder.str()).collections),
            testing::asJson(collections()));
}

TEST_F(LinkedStore, ASyncOfAnUnchangedFolderDoesNothing) {
  const auto before = state().linkedWorkspace->lastSyncTime;
  executor.advance(3000ms);
  // Default options allow the sync to be skipped. It still reports success, and the last sync time
  // stays as it was because nothing was read.
  const SyncResult result = sync.syncFromFolder(folder.str());
  EXPECT_TRUE(result.success);
  EXPECT_TRUE(result.skipped);
  EXPECT_EQ(state().linkedWorkspace->lastSyncTime, before);
}

TEST_F(LinkedStore, AFolderRemovedOnDiskIsReportedAsMissing) {
  std::filesystem::remove_all(folder.path());
  // A failed sync is recorded in the link's status as well as returned.
  const SyncResult result = sync.syncFromFolder(folder.str(), {"replace", false});
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.code, "FOLDER_NOT_FOUND");
  EXPECT_EQ(result.error,
            "The linked workspace folder no longer exists. It may have been moved or deleted.");
  EXPECT_EQ(state().linkedWorkspace->syncStatus, "error");

  // Discarding has to reload from the folder, so it fails too. It stores its own code,
  // "FOLDER_MISSING", which differs from the "FOLDER_NOT_FOUND" returned by a sync.
  const Status discarded = sync.discardChanges(true);
  EXPECT_FALSE(discarded);
  ASSERT_TRUE(state().autosaveError);
  EXPECT_EQ(state().autosaveError->code, "FOLDER_MISSING");
}

TEST_F(LinkedStore, AFailedSaveMakesTheSwitchCheckAskWithTheStoredError) {
  // collections/ becomes a file: every collection write fails.
  std::filesystem::remove_all(folder.path() / "collections");
  testing::writeBytes(folder.path() / "collections", "in the way");
  dispatch("collection/updateRequest",
           Json{{"collectionId", "c-users"},
                {"requestId", "r-list"},
                {"name", "Renamed"},
                {"request", Json{{"id", "spec-list"}, {"url", "https://other"}}}});
  // Past the 2 s quiet time, so the save has been tried and has failed.
  executor.advance(3000ms);
  EXPECT_EQ(state().autosaveState, "ERROR");
  ASSERT_TRUE(state().autosaveError);
  // The message begins with the name of the collection that could not be written; the rest comes
  // from the failed write and is not compared.
  EXPECT_TRUE(state().autosaveError->message.starts_with("Collection \"Users & Orders (v2)\": "))
      << state().autosaveError->message;
  EXPECT_TRUE(sync.hasLocalChanges());  // not lost: the next change tries again

  // After an error the check hands back the stored message and the state "ERROR", the pair from
  // which switchQuestion words its "Previous save failed" text.
  const PreSwitchCheck check = sync.preSwitchCheck();
  EXPECT_FALSE(check.safe);
  EXPECT_EQ(check.previousState, "ERROR");
  EXPECT_EQ(check.reason, state().autosaveError->message);

  // With the blocking file gone the folder can be created again. The new edit moves the state from
  // ERROR to PENDING, and only a successful save removes the stored error.
  std::filesystem::remove(folder.path() / "collections");
  addVariable("again");
  EXPECT_EQ(state().autosaveState, "PENDING");
  executor.advance(5000ms);
  EXPECT_EQ(state().autosaveState, "CLEAN");
  EXPECT_FALSE(state().autosaveError);
}

TEST_F(LinkedStore, AFailedFullWriteIsRetriedAsAFullWrite) {
  std::filesystem::remove_all(folder.path() / "collections");
  testing::writeBytes(folder.path() / "collections", "in the way");
  // A deletion cannot be saved by rewriting changed items alone, since the file of the deleted
  // request has to go as well.
  dispatch("collection/deleteItem", Json{{"collectionId", "c-users"}, {"itemId", "r-login"}});
  executor.advance(3000ms);
  EXPECT_EQ(state().autosaveState, "ERROR");
  std::filesystem::remove(folder.path() / "collections");
  // The next change is an edit, but the deletion still has to reach the folder.
  addVariable("later");
  executor.advance(5000ms);
  EXPECT_EQ(state().autosaveState, "CLEAN");
  // The edit after the failure concerned only an environment. Had just that been written, the
  // collections folder removed above would still be missing and this comparison would fail.
  EXPECT_EQ(testing::asJson(readWorkspace(folder.str()).collections),
            testing::asJson(collections()));
}

TEST_F(LinkedStore, FocusReloadsAChangedFolderWithoutLosingUnsavedEdits) {
  // Keeps the local edit out of the folder, so that the reload meets a real difference between the
  // two sides.
  sync.setAutosave(false);
  // An unsaved local edit in one collection...
  dispatch("collection/updateRequest",
           Json{{"collectionId", "c-users"},
                {"requestId", "r-list"},
                {"name", "Local edit"},
                {"request", Json{{"id", "spec-list"}, {"url", "https://local"}}}});
  // ...while another program changes the other collection and adds an environment.
  auto external = testing::smallWorkspace();
  external.collections[1].name = "Renamed outside";
  model::Environment added;
  added.id = "e-new";
  added.name = "From git";
  external.environments.push_back(added);
  executor.advance(2000ms);
  ASSERT_TRUE(
      writeWorkspaceInto(external.collections, external.environments, folder.str(), "W",
                         {std::chrono::system_clock::now() + std::chrono::hours(1), {}, nullptr})
          .success);
  // A time one hour ahead makes the folder look newer than the modification time recorded when
  // linking, however quickly the test runs.
  std::filesystem::last_write_time(
      folder.path() / "environments/_manifest.json",
      std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));

  const SyncResult result = sync.onFocus();
  ASSERT_TRUE(result.success) << result.error;
  EXPECT_FALSE(result.skipped);
  // The reload merges per collection: the one with the unsaved edit keeps the store's version, the
  // other takes the folder's. Replacing everything would lose "Local edit" here.
  EXPECT_EQ(model::itemName(collections()[0].items[1]), "Local edit");
  EXPECT_EQ(collections()[1].name, "Renamed outside");
  ASSERT_EQ(environments().size(), 3U);
  EXPECT_EQ(environments()[2].name, "From git");
  // The local edit is still waiting to be saved.
  EXPECT_EQ(app.changes->changedCollectionIds(), std::vector<std::string>{"c-users"});
  // A second focus within a second does nothing.
  EXPECT_TRUE(sync.onFocus().skipped);
}

TEST_F(LinkedStore, ReadingBackARedactedCredentialKeepsTheRealValue) {
  // The folder holds a reference in place of the credential; the store gets the real value,
  // saves it (as the reference again) and reads the folder back.
  dispatch("environment/updateVariable", Json{{"environmentId", "e-dev"},
                                              {"oldKey", "GITHUB_TOKEN"},
                                              {"newKey", "GITHUB_TOKEN"},
                                              {"value", testing::kTokenValue}});
  executor.advance(5000ms);
  ASSERT_EQ(saves.size(), 1U);
  // Even in "replace" mode the reference read from disk must not overwrite the value the store
  // already holds, or the credential would be lost after each reload.
  ASSERT_TRUE(sync.syncFromFolder(folder.str(), {"replace", false}).success);
  EXPECT_EQ(model::getText(environments()[0].variables, "GITHUB_TOKEN"),
            std::string(testing::kTokenValue));
  // Searches the bytes of the files in the folder for the real value, so a leak into a manifest or
  // an unexpected file is found too. The path is printed to show where.
  for (const auto& [path, bytes] : testing::filesBelow(folder.path())) {
    EXPECT_EQ(bytes.find(testing::kTokenValue), std::string::npos) << path;
  }
}

TEST_F(LinkedStore, UnlinkCanSaveFirstAndDiscardReloadsTheFolder) {
  sync.setAutosave(false);
  dispatch("collection/updateRequest", Json{{"collectionId", "c-users"},
                                            {"requestId", "r-list"},
                                            {"name", "Discard me"},
                                            {"request", Json{{"id", "spec-list"}}}});
  // Returns the request to the name it has on disk and drops the record of local changes; without
  // the latter, a later save would still consider the collection edited.
  ASSERT_TRUE(sync.discardChanges(true));
  EXPECT_EQ(model::itemName(collections()[0].items[1]), "List users");
  EXPECT_FALSE(sync.hasLocalChanges());

  dispatch("collection/updateRequest", Json{{"collectionId", "c-users"},
                                            {"requestId", "r-list"},
                                            {"name", "Keep me"},
                                            {"request", Json{{"id", "spec-list"}}}});
  // The flag asks for a save before the link is dropped, and it works although autosave is off.
  // The order matters, because after unlinking there is no folder left to save to.
  ASSERT_TRUE(sync.unlink(true));
  EXPECT_FALSE(sync.isLinked());
  EXPECT_FALSE(sync.hasLocalChanges());
  // The file name follows the request's name, so "Keep me" ends up in keep-me.json.
  EXPECT_TRUE(platform::pathExists(folder.str("collections/users-and-orders-v2/keep-me.json")));
}

// The two refusals differ: a path that does not exist only gives an error, while an existing
// folder without a workspace also sets needsInitialization, so a caller can offer to create one
// there. Neither leaves a link behind.
TEST(WorkspaceLink, RefusesFoldersThatAreNoWorkspace) {
  TempDir dir;
  store::ManualExecutor executor;
  auto app = store::createAppStore();
  WorkspaceSync sync(*app.store, *app.changes, executor);
  const LinkResult missing = sync.link(dir.str("nope"));
  EXPECT_EQ(missing.error, "The selected folder does not exist or is inaccessible.");
  const LinkResult empty = sync.link(dir.str());
  EXPECT_EQ(empty.error, "This folder is empty or not a Vorlent workspace.");
  EXPECT_TRUE(empty.needsInitialization);
  EXPECT_FALSE(sync.isLinked());
  // Not linked: nothing to save, and switching is safe.
  EXPECT_TRUE(sync.saveNow().success);
  EXPECT_TRUE(sync.preSwitchCheck().safe);
}

TEST(SessionBackup, RestoresWhatTheStoreHeld) {
  auto app = store::createAppStore();
  const auto small = testing::smallWorkspace();
  SessionBackup backup{"backup-1", 1, "init", small.collections, small.environments};
  // Goes through text and back, so values that do not survive serialization would show up in the
  // comparisons below.
  const auto parsed = parseSessionBackup(Json::parse(sessionBackupJson(backup).dump()));
  ASSERT_TRUE(parsed);
  restoreSessionBackup(*app.store, *parsed);
  EXPECT_EQ(app.store->get<store::CollectionSlice>().state().collections, small.collections);
  EXPECT_EQ(app.store->get<store::EnvironmentSlice>().state().environments, small.environments);
  // A number in place of a collection makes the whole backup unreadable; it is not restored with
  // that entry left out.
  EXPECT_FALSE(parseSessionBackup(
      Json{{"id", "x"}, {"collections", Json::array({1})}, {"environments", Json::array()}}));
}

}  // namespace
}  // namespace vorlent::workspace
