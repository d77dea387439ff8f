/*
 * Checks the state that tracks a linked workspace folder, autosave and save times, by reducing
 * actions and comparing the state or its JSON. The message classifier is tested alone first, then
 * autosave errors are tested through the slice, where a payload without a code gets one that fits
 * its words. Time comes from a clock function handed to the slice, so recorded times are exact.
 * Order matters for link data: status, sync time and apply results reach a link only if it exists
 * when the action arrives.
 */
#include "store/workspace_sync_slice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlent::store {
namespace {

TEST(AutosaveErrorClassification, ByTheWordsOfTheMessage) {
  struct Case {
    const char* message;
    const char* code;
  };
  // Matching ignores case, as "ACCESS DENIED" shows, and text that fits no group, including an
  // empty message, gives UNKNOWN. The last three rows pin parts of the order: a missing folder
  // before permissions, a full disk before a lock, and a lock before serialization, so "json write
  // failed: resource busy" is FILE_LOCKED despite the word json.
  const std::vector<Case> cases = {
      {"ENOENT: no such file or directory, open '/w/a.json'", "FOLDER_MISSING"},
      {"Folder Not Found", "FOLDER_MISSING"},
      {"The path does not exist", "FOLDER_MISSING"},
      {"Permission denied (os error 13)", "PERMISSION_DENIED"},
      {"ACCESS DENIED", "PERMISSION_DENIED"},
      {"Operation not permitted", "PERMISSION_DENIED"},
      {"Disk full", "DISK_FULL"},
      {"No space left on device", "DISK_FULL"},
      {"Quota exceeded", "DISK_FULL"},
      {"File is locked by another process", "FILE_LOCKED"},
      {"The file is in use", "FILE_LOCKED"},
      {"Resource busy", "FILE_LOCKED"},
      {"Unexpected token in JSON at position 3", "SERIALIZATION_FAILED"},
      {"Could not serialize collection", "SERIALIZATION_FAILED"},
      {"parse failure", "SERIALIZATION_FAILED"},
      {"Something odd", "UNKNOWN"},
      {"", "UNKNOWN"},
      // Earlier groups win when a message names several causes.
      {"Permission denied: file not found", "FOLDER_MISSING"},
      {"disk full while the file was locked", "DISK_FULL"},
      {"Collection \"A\": json write failed: resource busy", "FILE_LOCKED"},
  };
  for (const auto& c : cases) EXPECT_EQ(classifyAutosaveError(c.message), c.code) << c.message;
}

class WorkspaceSyncTest : public ::testing::Test {
 protected:
  // The clock of the slice below, which reads it through the captured this, so assigning it moves
  // the time for later actions. It is declared first because members are initialized in order, and
  // the slice must not be able to read it before it has a value.
  std::int64_t now = 1000;
  WorkspaceSyncSlice slice{[this] { return now; }};
};

TEST_F(WorkspaceSyncTest, InitialState) {
  // Compared as text, so the order of the members is fixed along with their values.
  EXPECT_EQ(
      slice.toJson().dump(),
      R"({"linkedWorkspace":null,"syncInProgress":false,"lastApplyResult":null,"autosaveState":"CLEAN","autosaveError":null,"autosaveEnabled":true,"lastSuccessfulSaveAt":null,"lastSaveAttemptAt":null,"saveVersion":0})");
}

TEST_F(WorkspaceSyncTest, AutosaveErrorRecordsCodeTimeAndRetryable) {
  struct Case {
    Json payload;
    Json error;  // null: the action is ignored
  };
  // A code in the payload wins over the words of the message; a missing or null code is worked out
  // from them, so "no space" becomes DISK_FULL. Retryable is true unless given. A payload without
  // a message, or with a retryable that is not a boolean, is refused as a whole.
  const std::vector<Case> cases = {
      {Json{{"message", "EACCES: permission denied"}},
       Json{{"code", "PERMISSION_DENIED"},
            {"message", "EACCES: permission denied"},
            {"timestamp", 1000},
            {"retryable", true}}},
      {Json{{"message", "Failed to reload workspace"},
            {"code", "FOLDER_MISSING"},
            {"retryable", false}},
       Json{{"code", "FOLDER_MISSING"},
            {"message", "Failed to reload workspace"},
            {"timestamp", 1000},
            {"retryable", false}}},
      {Json{{"message", "no space"}, {"code", nullptr}}, Json{{"code", "DISK_FULL"},
                                                              {"message", "no space"},
                                                              {"timestamp", 1000},
                                                              {"retryable", true}}},
      {Json{{"code", "UNKNOWN"}}, nullptr},
      {Json{{"message", "x"}, {"retryable", "yes"}}, nullptr},
  };
  for (const auto& c : cases) {
    // A new slice for each payload, so that a refused one is checked against a state no earlier
    // error has touched.
    WorkspaceSyncSlice fresh{[] { return 1000; }};
    const bool changed = fresh.reduce({"workspaceSync/setAutosaveError", c.payload});
    EXPECT_EQ(changed, !c.error.is_null()) << c.payload.dump();
    EXPECT_EQ(fresh.toJson()["autosaveError"], c.error) << c.payload.dump();
    // Recording an error also moves the autosave state to ERROR; a refused payload must leave it
    // at CLEAN.
    EXPECT_EQ(fresh.toJson()["autosaveState"], c.error.is_null() ? "CLEAN" : "ERROR");
  }
}

TEST_F(WorkspaceSyncTest, AutosaveStates) {
  slice.reduce({"workspaceSync/setAutosaveError", Json{{"message", "busy"}}});
  slice.reduce({"workspaceSync/setAutosaveState", "PENDING"});
  EXPECT_FALSE(slice.toJson()["autosaveError"].is_null()) << "the old error stays until CLEAN";
  slice.reduce({"workspaceSync/setAutosaveState", "CLEAN"});
  EXPECT_TRUE(slice.toJson()["autosaveError"].is_null());
  // A state name the slice does not know is refused.
  EXPECT_FALSE(slice.reduce({"workspaceSync/setAutosaveState", "DIRTY"}));

  slice.reduce({"workspaceSync/setAutosaveError", Json{{"message", "busy"}}});
  // Clearing the error removes its details but leaves the state at ERROR. It takes the reset to
  // return to CLEAN.
  slice.reduce({"workspaceSync/clearAutosaveError"});
  EXPECT_EQ(slice.state().autosaveState, "ERROR");
  EXPECT_FALSE(slice.state().autosaveError.has_value());
  slice.reduce({"workspaceSync/resetAutosaveState"});
  EXPECT_EQ(slice.state().autosaveState, "CLEAN");

  // An attempt sets only the attempt time. A successful save sets both times, which is why the
  // attempt moves from 7000 to 8000 below, and raises the version once per call, even though the
  // clock stands still between the two calls.
  now = 7000;
  slice.reduce({"workspaceSync/recordSaveAttempt"});
  EXPECT_EQ(slice.state().lastSaveAttemptAt, 7000);
  EXPECT_FALSE(slice.state().lastSuccessfulSaveAt.has_value());
  now = 8000;
  slice.reduce({"workspaceSync/recordSuccessfulSave"});
  slice.reduce({"workspaceSync/recordSuccessfulSave"});
  EXPECT_EQ(slice.state().lastSuccessfulSaveAt, 8000);
  EXPECT_EQ(slice.state().lastSaveAttemptAt, 8000);
  EXPECT_EQ(slice.state().saveVersion, 2);

  slice.reduce({"workspaceSync/setAutosaveEnabled", false});
  slice.reduce({"workspaceSync/setSyncInProgress", true});
  EXPECT_FALSE(slice.state().autosaveEnabled);
  EXPECT_TRUE(slice.state().syncInProgress);
}

TEST_F(WorkspaceSyncTest, LinkActionsNeedALink) {
  // Without a link these must be refused and must not create one as a side effect.
  const std::vector<Action> needLink = {
      {"workspaceSync/setSyncStatus", "syncing"},
      {"workspaceSync/updateLastSyncTime", Json{{"syncTime", 5}}},
      {"workspaceSync/clearRemovedItems"},
      {"workspaceSync/clearLocalOnlyItems"},
  };
  for (const auto& action : needLink) EXPECT_FALSE(slice.reduce(action)) << action.type;
  EXPECT_TRUE(slice.toJson()["linkedWorkspace"].is_null());

  // A link needs no more than a path: the times start as null, the status as idle and both lists
  // as empty.
  slice.reduce({"workspaceSync/linkWorkspace", Json{{"path", "/w/project"}}});
  EXPECT_EQ(
      slice.toJson()["linkedWorkspace"].dump(),
      R"({"path":"/w/project","lastSyncTime":null,"lastFolderMtime":null,"syncStatus":"idle","removedFromFolder":[],"localOnlyItems":[]})");

  // The first call sets both times, and the second brings a sync time alone: 10 becomes 20 while
  // 99 stays.
  slice.reduce({"workspaceSync/updateLastSyncTime", Json{{"syncTime", 10}, {"folderMtime", 99}}});
  slice.reduce({"workspaceSync/updateLastSyncTime", Json{{"syncTime", 20}}});
  EXPECT_EQ(slice.state().linkedWorkspace->lastSyncTime, 20);
  EXPECT_EQ(slice.state().linkedWorkspace->lastFolderMtime, 99) << "kept when not given";

  slice.reduce({"workspaceSync/setSyncStatus", "error"});
  EXPECT_EQ(slice.state().linkedWorkspace->syncStatus, "error");
  // Only known status names are taken, even when a link exists.
  EXPECT_FALSE(slice.reduce({"workspaceSync/setSyncStatus", "broken"}));
}

TEST_F(WorkspaceSyncTest, ApplyResultIsCopiedIntoTheLink) {
  // The items in the lists differ, so a copy that mixed up two lists would fail. Note the change
  // of name on the way: localOnly in the result becomes localOnlyItems in the link.
  const Json difference = Json::parse(R"({
    "added": [{"id": "c1", "type": "collection", "name": "A", "path": "A", "lastSeen": 5}],
    "updated": [],
    "removedFromFolder": [{"id": "r1", "type": "request", "name": "R", "path": "A/F/R",
                           "lastSeen": 6}],
    "localOnly": [{"id": "e1", "type": "environment", "name": "Dev",
                   "path": "environments/Dev", "lastSeen": 7}],
    "errors": []
  })");
  slice.reduce({"workspaceSync/setApplyResult", difference});
  EXPECT_EQ(slice.toJson()["lastApplyResult"], difference);
  EXPECT_TRUE(slice.toJson()["linkedWorkspace"].is_null()) << "stored, but there is no link";

  slice.reduce({"workspaceSync/linkWorkspace", Json{{"path", "/w"}}});
  // Sent again now that a link exists, so the lists compared next come from an apply that had
  // somewhere to copy them.
  slice.reduce({"workspaceSync/setApplyResult", difference});
  EXPECT_EQ(slice.toJson()["linkedWorkspace"]["removedFromFolder"],
            difference["removedFromFolder"]);
  EXPECT_EQ(slice.toJson()["linkedWorkspace"]["localOnlyItems"], difference["localOnly"]);

  slice.reduce({"workspaceSync/clearRemovedItems"});
  slice.reduce({"workspaceSync/clearLocalOnlyItems"});
  EXPECT_TRUE(slice.state().linkedWorkspace->removedFromFolder.empty());
  EXPECT_TRUE(slice.state().linkedWorkspace->localOnlyItems.empty());
  // A result whose list is not a list is refused.
  EXPECT_FALSE(slice.reduce({"workspaceSync/setApplyResult", Json{{"added", "all"}}}));

  // Unlinking also drops the stored apply result, not just the link.
  slice.reduce({"workspaceSync/unlinkWorkspace"});
  EXPECT_TRUE(slice.toJson()["linkedWorkspace"].is_null());
  EXPECT_TRUE(slice.toJson()["lastApplyResult"].is_null());
}

TEST_F(WorkspaceSyncTest, RestoreKeepsTheLinkAndReadsEachMemberOnItsOwn) {
  // One bad member does not spoil the rest: autosaveEnabled is text here, so it stays at its
  // default of true, while the version and save time beside it are still read. The saved link has
  // neither item list, and a missing one reads as empty.
  ASSERT_TRUE(slice.restoreFrom(Json::parse(R"({
    "linkedWorkspace": {"path": "/w", "lastSyncTime": 5, "lastFolderMtime": 6,
                        "syncStatus": "idle"},
    "autosaveState": "CLEAN", "autosaveError": null, "syncInProgress": false,
    "autosaveEnabled": "sometimes", "saveVersion": 4, "lastSuccessfulSaveAt": 123
  })")));
  EXPECT_EQ(slice.state().linkedWorkspace->path, "/w");
  EXPECT_EQ(slice.state().linkedWorkspace->lastFolderMtime, 6);
  EXPECT_TRUE(slice.state().linkedWorkspace->removedFromFolder.empty());
  EXPECT_TRUE(slice.state().autosaveEnabled);
  EXPECT_EQ(slice.state().saveVersion, 4);
  EXPECT_EQ(slice.state().lastSuccessfulSaveAt, 123);
}

}  // namespace
}  // namespace vorlent::store
