/*
 * Drives the workspace commands by name through a command table, against a live store and a real
 * temporary folder, and checks the JSON answers together with what they leave in the store and on
 * disk. The fixture builds a store, a sync object on it and the commands on that, and puts a
 * one-collection workspace in the folder. Tests link the folder before they edit, make edits by
 * dispatching store actions, then call commands. A refusal is still a successful call whose body
 * says success false or gives an outcome; a call that itself fails is checked on the table
 * directly.
 */
#include "bridge/workspace_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/temp_dir.h"
#include "store/app_store.h"
#include "store/collection_slice.h"
#include "store/manual_executor.h"
#include "store/workspace_intent_slice.h"
#include "store/workspace_sync_slice.h"
#include "workspace/folder_writer.h"
#include "workspace/workspace_sync.h"

namespace vorlent::bridge {
namespace {

using namespace std::chrono_literals;

class WorkspaceCommandsTest : public ::testing::Test {
 protected:
  WorkspaceCommandsTest() {
    // Installed here so that the trigger is in place before any test dispatches an edit.
    app.store->use(sync.autosaveTrigger());
    commands.registerCommands(table);
    model::Collection collection;
    collection.id = "c1";
    collection.name = "Orders";
    // This puts the collection on disk only; the tests get it into the store by linking the
    // folder. EXPECT is used because a fatal ASSERT returns from its function in a way a
    // constructor does not allow.
    EXPECT_TRUE(workspace::writeWorkspaceInto({collection}, {}, folder.str(), "W").success);
  }

  // Turns a failed call into a test failure that names the command, and yields a null value on
  // which a later at() throws. Use it where the call itself must succeed, even if the answer is a
  // refusal.
  Json call(const char* name, const Json& args = Json::object()) {
    auto reply = table.call(name, args);
    EXPECT_TRUE(reply.ok()) << name << ": " << reply.message();
    return reply.ok() ? *reply : Json();
  }

  platform::testing::TempDir folder;
  store::ManualExecutor executor;
  store::AppStore app = store::createAppStore();
  // Members are built in the order they stand: the sync takes the store and the executor, and the
  // commands take the sync, so these lines cannot be reordered.
  workspace::WorkspaceSync sync{*app.store, *app.changes, executor};
  WorkspaceCommands commands{sync};
  CommandTable table;
};

TEST_F(WorkspaceCommandsTest, LinkSaveAndUnlinkAnswerTheNoticeAndTheStatus) {
  const Json notLinked = call("workspace_sync");
  EXPECT_EQ(notLinked.at("success"), false);
  EXPECT_EQ(notLinked.at("message"), "No workspace linked");

  const Json empty = call("workspace_link", {{"path", folder.str("nothing-here")}});
  EXPECT_EQ(empty.at("message"), "The selected folder does not exist or is inaccessible.");

  const Json linked = call("workspace_link", {{"path", folder.str()}});
  ASSERT_EQ(linked.at("success"), true) << linked.dump();
  EXPECT_EQ(linked.at("status").at("linked"), true);
  EXPECT_EQ(linked.at("status").at("path"), folder.str());

  // Renaming c1 in the store makes an edit the folder lacks. The save below files it under its new
  // name, so Invoices ends up in collections/invoices.
  ASSERT_TRUE(app.store->dispatch(
      store::Action("collection/updateCollection", {{"id", "c1"}, {"name", "Invoices"}})));
  const Json pending = call("workspace_status");
  EXPECT_EQ(pending.at("hasUnsavedChanges"), true);
  EXPECT_EQ(pending.at("savePending"), true);
  EXPECT_EQ(pending.at("autosaveState"), "PENDING");

  const Json saved = call("workspace_save");
  EXPECT_EQ(saved.at("message"), "Saved to workspace");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "collections/invoices/_collection.json"));
  EXPECT_EQ(saved.at("status").at("hasUnsavedChanges"), false);

  EXPECT_EQ(call("workspace_set_autosave", {{"enabled", false}}).at("message"),
            "Autosave disabled");
  // The whole object is compared, so an extra or missing key fails too. The save left nothing
  // unsaved, hence CLEAN, and switching autosave off does not change that.
  EXPECT_EQ(call("workspace_pre_switch_check"),
            (Json{{"safe", true}, {"reason", ""}, {"previousState", "CLEAN"}}));
  EXPECT_EQ(call("workspace_unlink").at("message"), "Unlinked from workspace");
  EXPECT_EQ(call("workspace_status").at("linked"), false);
}

TEST_F(WorkspaceCommandsTest, AMissingFolderAnswersItsCode) {
  ASSERT_EQ(call("workspace_link", {{"path", folder.str()}}).at("success"), true);
  // An edit waits to be saved when the folder disappears: Sync from Folder saves first, and
  // that save must not bring a part of the folder back for the sync to read as the workspace.
  ASSERT_TRUE(app.store->dispatch(
      store::Action("collection/updateCollection", {{"id", "c1"}, {"name", "Invoices"}})));
  std::filesystem::remove_all(folder.path());
  const Json synced = call("workspace_sync");
  EXPECT_FALSE(std::filesystem::exists(folder.path()));
  // The one collection from linking must survive: a vanished folder must not be read as an empty
  // workspace.
  EXPECT_EQ(app.store->get<store::CollectionSlice>().state().collections.size(), 1U);
  EXPECT_EQ(synced.at("success"), false);
  EXPECT_EQ(synced.at("code"), "FOLDER_NOT_FOUND");
  EXPECT_EQ(synced.at("status").at("syncStatus"), "error");

  // A save that cannot write lists what failed beside the notice, and is filed as a missing
  // folder.
  const Json saved = call("workspace_save");
  EXPECT_EQ(saved.at("success"), false);
  ASSERT_EQ(saved.at("errors").size(), 1U) << saved.dump();
  EXPECT_EQ(saved.at("message"), "Save failed: " + saved.at("errors")[0].get<std::string>());
  EXPECT_FALSE(std::filesystem::exists(folder.path()));
  // The store keeps its own code for the failed save, FOLDER_MISSING, which differs from the
  // FOLDER_NOT_FOUND that the sync command answered above.
  const auto& error = app.store->get<store::WorkspaceSyncSlice>().state().autosaveError;
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, "FOLDER_MISSING");
  // An unaccepted mode fails the call itself, so this goes to the table directly; the helper would
  // report it as a test failure.
  EXPECT_FALSE(table.call("workspace_sync", {{"mode", "both"}}).ok());
}

TEST_F(WorkspaceCommandsTest, TheManagerPlansThenAsksBeforeDroppingChangesItCouldNotSave) {
  ASSERT_EQ(call("workspace_link", {{"path", folder.str()}}).at("success"), true);
  // Plants the state a failed save leaves behind without needing a full disk. The question asked
  // later quotes this message.
  ASSERT_TRUE(app.store->dispatch(store::Action(
      "workspaceSync/setAutosaveError", {{"message", "Disk full"}, {"code", "DISK_FULL"}})));
  platform::testing::TempDir target;
  // Returns a copy of the slice state, so each use reads the state as it is at that moment.
  const auto intent = [this] { return app.store->get<store::WorkspaceIntentSlice>().state(); };
  // A folder chosen before an intent is not planned for.
  ASSERT_TRUE(app.store->dispatch(store::Action("workspaceIntent/openModal")));
  call("workspace_plan", {{"path", target.str()}});
  EXPECT_EQ(intent().flowState, "select_intent");

  ASSERT_TRUE(app.store->dispatch(store::Action("workspaceIntent/selectIntent", "init")));
  call("workspace_plan", {{"path", target.str()}});
  ASSERT_EQ(intent().flowState, "preview");
  EXPECT_EQ(intent().currentPlan->operations.size(), 4U);  // a fresh start: the project files only

  // Without discardUnsaved the apply stops at a question and must leave the target untouched,
  // which the missing workspace.json shows.
  const Json ask = call("workspace_apply");
  EXPECT_EQ(ask.at("outcome"), "confirm");
  EXPECT_EQ(ask.at("question"),
            "Previous save failed: Disk full\n\nDo you want to discard your unsaved changes and "
            "continue?");
  EXPECT_EQ(ask.at("message"), "Cannot switch workspace: unsaved changes");
  EXPECT_FALSE(std::filesystem::exists(target.path() / "workspace.json"));

  // The same plan is applied again, now with consent; asking the question must not have used it
  // up.
  const Json done = call("workspace_apply", {{"discardUnsaved", true}});
  EXPECT_EQ(done.at("outcome"), "done") << done.dump();
  EXPECT_EQ(done.at("message"), "New workspace initialized");
  EXPECT_EQ(intent().flowState, "done");
  ASSERT_TRUE(intent().lastApplyResult);
  EXPECT_EQ(intent().lastApplyResult->workspacePath, target.str());
  EXPECT_EQ(sync.linkedPath(), target.str());
  EXPECT_TRUE(std::filesystem::exists(target.path() / "workspace.json"));

  // Once done there is no plan to apply again.
  EXPECT_EQ(call("workspace_apply").at("outcome"), "refused");
}

TEST_F(WorkspaceCommandsTest, ASessionBackupComesBackOnlyWhileNoFolderIsLinked) {
  model::Collection kept;
  kept.id = "kept";
  kept.name = "Before the fresh start";
  workspace::SessionBackup backup;
  backup.id = "backup-1";
  backup.createdAt = 1;
  backup.reason = "New Project";
  backup.collections = {kept};
  // The backup holds a collection whose name differs from the one on disk, so the names alone tell
  // which source filled the store.
  ASSERT_TRUE(app.store->dispatch(
      store::Action("workspaceIntent/addSessionBackup", workspace::sessionBackupJson(backup))));
  const auto names = [this] {
    std::vector<std::string> out;
    for (const auto& c : app.store->get<store::CollectionSlice>().state().collections) {
      out.push_back(c.name);
    }
    return out;
  };

  ASSERT_EQ(call("workspace_link", {{"path", folder.str()}}).at("success"), true);
  const Json whileLinked = call("workspace_restore_session_backup", {{"id", "backup-1"}});
  EXPECT_EQ(whileLinked.at("success"), false);
  EXPECT_EQ(whileLinked.at("message"),
            "Unlink the workspace folder before restoring a session backup");
  EXPECT_EQ(names(), (std::vector<std::string>{"Orders"}));

  ASSERT_EQ(call("workspace_unlink").at("success"), true);
  // Tried after unlinking, so the refusal for a linked folder cannot be the one that answers here.
  EXPECT_EQ(call("workspace_restore_session_backup", {{"id", "other"}}).at("message"),
            "Session backup not found");
  const Json restored = call("workspace_restore_session_backup", {{"id", "backup-1"}});
  EXPECT_EQ(restored.at("success"), true);
  EXPECT_EQ(restored.at("message"),
            "Restored 1 collection(s) and 0 environment(s) from the session backup");
  // The restored collection stands alone: a restore that merely added to leftover collections
  // would show more than one name.
  EXPECT_EQ(names(), (std::vector<std::string>{"Before the fresh start"}));
}

}  // namespace
}  // namespace vorlent::bridge
