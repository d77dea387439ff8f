/*
 * Checks how a plan for opening, saving or starting a workspace is built, and what applying it
 * does to the store, the disk and the folder link. The first test calls buildPlan on plain vectors
 * and compares the plan as text, with no store involved. The ApplyIntent tests fill a store, build
 * a plan from what it holds and hand that same plan to applyIntent, then look at the store, the
 * link and the folder. The last test covers only the wording of the question asked when a switch
 * would lose unsaved changes.
 */
#include "workspace/workspace_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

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

using store::PlanOperation;
using store::PlanWarning;
using testing::TempDir;

// Flattens a plan into text so that one string comparison covers content and order: warnings come
// first, then operations, each in plan order. A warning without details still gets the " | "
// separator, followed by nothing.
std::string describe(const store::WorkspacePlan& plan) {
  std::string out;
  for (const PlanWarning& warning : plan.warnings) {
    out += warning.level + ": " + warning.message + " | " + warning.details.value_or("") + "\n";
  }
  for (const PlanOperation& operation : plan.operations) {
    out += operation.type + " " + operation.itemType + " " + operation.path + " (" +
           operation.itemName + ")\n";
  }
  return out;
}

TEST(WorkspacePlan, SaysWhatEachIntentWouldCreateAndWarnsBeforeAnythingIsWritten) {
  const auto small = testing::smallWorkspace();
  TempDir existing;
  // The import and init rows need a folder that really holds a workspace, so a failed write has to
  // stop the test here.
  ASSERT_TRUE(
      writeWorkspaceInto(small.collections, small.environments, existing.str(), "W").success);
  TempDir empty;
  TempDir cluttered;
  // One unrelated file is enough to make a folder count as not empty, which the last row of the
  // table expects to be warned about.
  testing::writeBytes(cluttered.path() / "notes.txt", "mine");

  store::PlanOptions fresh;
  store::PlanOptions keep;
  // Only the init rows depend on this switch: fresh plans a backup and an empty project, keep adds
  // one create operation per held collection and environment.
  keep.startFreshInApp = false;
  struct Case {
    const char* name;
    const char* intent;
    std::string folder;
    store::PlanOptions options;
    bool storeHoldsWork;
    std::string expected;
  };
  // Order matters in the expected text. Opening a workspace lists café-tests before
  // users-and-orders-v2, while saving lists them as the store holds them, the other way round.
  // Opening and starting a project use paths relative to the chosen folder; saving puts
  // vorlent-workspace/ in front because it creates a sub-folder there.
  const std::vector<Case> cases{
      {"open an empty folder while holding work", "import", empty.str(), fresh, true,
       "warning: Folder is not a Vorlent workspace | Select \"New Project\" instead to initialize "
       "this folder.\n"
       "info: Your current session will be replaced | 2 collections and 2 environments will be "
       "replaced with the imported data.\n"},
      {"open an empty folder with nothing held", "import", empty.str(), fresh, false,
       "warning: Folder is not a Vorlent workspace | Select \"New Project\" instead to initialize "
       "this folder.\n"},
      {"open a workspace", "import", existing.str(), fresh, false,
       "create collection collections/café-tests (Café ? Tests)\n"
       "create collection collections/users-and-orders-v2 (Users & Orders (v2))\n"
       "create environment environments/dev-env.env (Dev Env)\n"
       "create environment environments/empty.env (Empty)\n"},
      {"save nothing", "export", empty.str(), fresh, false,
       "warning: Nothing to export | You have no collections or environments to export.\n"},
      {"save work", "export", empty.str(), fresh, true,
       "info: Will create workspace folder \"vorlent-workspace\" | Files will be saved to: " +
           empty.str() +
           "/vorlent-workspace\n"
           "create collection vorlent-workspace/collections/users-and-orders-v2 (Users & Orders "
           "(v2))\n"
           "create collection vorlent-workspace/collections/café-tests (Café ? Tests)\n"
           "create environment vorlent-workspace/environments/dev-env.env (Dev Env)\n"
           "create environment vorlent-workspace/environments/empty.env (Empty)\n"},
      {"new project over a workspace", "init", existing.str(), fresh, true,
       "error: This folder is already a Vorlent project | Use \"Open Project\" to load this "
       "workspace, or select a different folder.\n"},
      {"new project, fresh start", "init", empty.str(), fresh, true,
       "info: Your current work will be cleared | 2 collections and 2 environments will be "
       "backed up to localStorage before starting fresh.\n"
       "create file workspace.json (Workspace metadata)\n"
       "create folder collections/ (Collections folder)\n"
       "create folder environments/ (Environments folder)\n"
       "create file .gitignore (Git ignore file)\n"},
      {"new project keeping the work, in a used folder", "init", cluttered.str(), keep, true,
       "warning: This folder is not empty | Vorlent will add workspace files here. Existing files "
       "will not be modified.\n"
       "info: Current work will be exported | 2 collections and 2 environments will be saved to "
       "the new workspace.\n"
       "create file workspace.json (Workspace metadata)\n"
       "create folder collections/ (Collections folder)\n"
       "create folder environments/ (Environments folder)\n"
       "create file .gitignore (Git ignore file)\n"
       "create collection collections/users-and-orders-v2 (Users & Orders (v2))\n"
       "create collection collections/café-tests (Café ? Tests)\n"
       "create environment environments/dev-env.env (Dev Env)\n"
       "create environment environments/empty.env (Empty)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same folder gives different plans depending on what is held: opening the empty folder
    // adds the "will be replaced" line only when there is work to replace.
    const std::vector<model::Collection> collections =
        c.storeHoldsWork ? small.collections : std::vector<model::Collection>{};
    const std::vector<model::Environment> environments =
        c.storeHoldsWork ? small.environments : std::vector<model::Environment>{};
    // The folder contents are captured before planning and compared afterwards, which is how the
    // test shows that planning wrote nothing to the folder.
    const auto before = testing::filesBelow(c.folder);
    auto plan = buildPlan(c.intent, c.folder, c.options, collections, environments, 1234);
    ASSERT_TRUE(plan) << plan.message();
    EXPECT_EQ(describe(*plan), c.expected);
    EXPECT_EQ(testing::filesBelow(c.folder), before);
    // The id comes from the last argument of buildPlan, here 1234, so a fixed number keeps the
    // result repeatable.
    EXPECT_EQ(plan->planId, "plan-1234");
    // Recomputing the checksum from the returned plan must give the stored value, so the plan may
    // not change after its checksum is taken.
    EXPECT_EQ(plan->checksum, store::planChecksum(*plan));
    // Files and folders are left out of the two summary counts. Keeping the work in a new project
    // gives 8 operations, of which 2 collections and 2 environments count, so both sides are 4; a
    // fresh start has 4 operations and both sides are 0.
    EXPECT_EQ(plan->summary.collectionsToCreate + plan->summary.environmentsToCreate,
              static_cast<std::int64_t>(std::count_if(
                  plan->operations.begin(), plan->operations.end(), [](const PlanOperation& op) {
                    return op.itemType == "collection" || op.itemType == "environment";
                  })));
  }
  // An intent other than the ones in the table yields a failed result instead of an empty plan.
  EXPECT_FALSE(buildPlan("merge", empty.str(), fresh, {}, {}, 1));
}

// A store holding the small workspace, not linked, on a hand-driven clock.
class ApplyIntent : public testing::StoreWithSync {
 protected:
  // The store is filled before the autosave trigger is installed, so these two snapshots do not
  // pass through the trigger as if they were edits.
  void SetUp() override {
    const auto small = testing::smallWorkspace();
    replace(small.collections, small.environments);
    app.store->use(sync.autosaveTrigger());
  }
  // Uses "replace" mode so that the store ends up with exactly the given lists, not a mix with
  // what it held before.
  void replace(const std::vector<model::Collection>& collections,
               const std::vector<model::Environment>& environments) {
    ASSERT_TRUE(app.store->dispatch(
        store::Action("collection/applyCollectionsSnapshot",
                      store::Json{{"collections", collections}, {"mode", "replace"}})));
    ASSERT_TRUE(app.store->dispatch(
        store::Action("environment/applyEnvironmentsSnapshot",
                      store::Json{{"environments", environments}, {"mode", "replace"}})));
  }
  // Plans against the store's current contents and applies the plan at once, with the same options
  // and the same number for both steps. That number, 99, is what shows up later in the id
  // "backup-99". The check on the plan is an EXPECT because gtest's ASSERT macros cannot be used
  // in a function that returns a value.
  IntentOutcome apply(const char* intent, const std::string& target,
                      store::PlanOptions options = {}) {
    auto plan = buildPlan(intent, target, options, collections(), environments(), 99);
    EXPECT_TRUE(plan);
    return applyIntent(*app.store, sync, *plan, options, 99);
  }
};

TEST_F(ApplyIntent, OpeningAFolderWithoutWorkspaceFileEmptiesTheStoreAndLinksNothing) {
  // The plan for such a folder holds a warning and no operations, yet applying it still succeeds
  // and replaces the session with nothing.
  const IntentOutcome done = apply("import", folder.str());
  ASSERT_TRUE(done.success) << done.error;
  EXPECT_TRUE(collections().empty());
  EXPECT_TRUE(environments().empty());
  EXPECT_FALSE(sync.isLinked());
  EXPECT_EQ(done.notice, "Imported 0 collections and 0 environments");
}

TEST_F(ApplyIntent, OpeningAWorkspaceReplacesTheStoreAndLinksIt) {
  const auto small = testing::smallWorkspace();
  // Only the second of the two collections goes to disk, so a store that still held the old
  // session would show 2 collections instead of 1.
  ASSERT_TRUE(writeWorkspaceInto({small.collections[1]}, {}, folder.str(), "W").success);
  const IntentOutcome done = apply("import", folder.str(), {.autosync = true});
  ASSERT_TRUE(done.success) << done.error;
  ASSERT_EQ(collections().size(), 1U);
  EXPECT_EQ(collections()[0].name, "Café ? Tests");
  EXPECT_EQ(sync.linkedPath(), folder.str());
  // One collection and no environments in the folder make one create operation.
  EXPECT_EQ(done.result.appliedOperations, 1);
  EXPECT_EQ(done.notice, "Imported 1 collections and 0 environments");
  // Edits now reach the folder by autosave.
  ASSERT_TRUE(app.store->dispatch(
      store::Action("collection/updateCollection", {{"id", "c-cafe"}, {"name", "Tea"}})));
  // The clock has not moved since the edit, so the save is still waiting and can be observed as
  // pending.
  EXPECT_TRUE(sync.savePending());
}

TEST_F(ApplyIntent, SavingToAFolderWritesASubFolderAndLinksThat) {
  const IntentOutcome done = apply("export", folder.str());
  ASSERT_TRUE(done.success) << done.error;
  // The link must point at the created sub-folder, not at the folder that was chosen, or later
  // saves would land one level too high.
  const std::string root = folder.str("vorlent-workspace");
  EXPECT_EQ(done.result.workspacePath, root);
  EXPECT_EQ(sync.linkedPath(), root);
  EXPECT_EQ(done.notice, "Exported 2 collections and 2 environments");
  // Read back from disk, so this does not rest on the outcome's own report.
  EXPECT_EQ(readWorkspace(root).counts.collections, 2);
}

TEST_F(ApplyIntent, ANewProjectWithAFreshStartBacksUpTheSessionFirst) {
  // Has to be taken before applying, because a fresh start empties the store that the backup is
  // compared with.
  const auto held = testing::asJson(collections());
  const IntentOutcome done = apply("init", folder.str());
  ASSERT_TRUE(done.success) << done.error;
  EXPECT_TRUE(collections().empty());
  EXPECT_TRUE(isWorkspace(folder.str()));
  EXPECT_EQ(readWorkspace(folder.str()).counts.collections, 0);
  EXPECT_EQ(sync.linkedPath(), folder.str());
  EXPECT_EQ(done.notice, "New workspace initialized");

  // The backup lives in the state of the store, in serialized form, and has to survive parsing to
  // be of use.
  const auto& backups = app.store->get<store::WorkspaceIntentSlice>().state().sessionBackups;
  ASSERT_EQ(backups.size(), 1U);
  const auto backup = parseSessionBackup(backups[0]);
  ASSERT_TRUE(backup);
  EXPECT_EQ(backup->id, "backup-99");
  EXPECT_EQ(backup->reason, "init");
  EXPECT_EQ(testing::asJson(backup->collections), held);
}

TEST_F(ApplyIntent, ANewProjectKeepingTheWorkWritesItIntoTheProject) {
  const IntentOutcome done = apply("init", folder.str(), {.startFreshInApp = false});
  ASSERT_TRUE(done.success) << done.error;
  EXPECT_EQ(collections().size(), 2U);
  EXPECT_EQ(readWorkspace(folder.str()).counts.collections, 2);
  // Nothing was cleared, so no backup is made.
  EXPECT_TRUE(app.store->get<store::WorkspaceIntentSlice>().state().sessionBackups.empty());
}

TEST_F(ApplyIntent, SwitchingAwayUnlinksThePreviousFolder) {
  TempDir other;
  // Links the store to the sub-folder first, so that the next step has a link to replace.
  ASSERT_TRUE(apply("export", folder.str()).success);
  const IntentOutcome done = apply("init", other.str(), {.startFreshInApp = false});
  ASSERT_TRUE(done.success) << done.error;
  EXPECT_EQ(sync.linkedPath(), other.str());
}

TEST(SwitchQuestion, NamesTheStoredErrorAfterAFailedSave) {
  // The third value is the autosave state before the check. "ERROR" means the failure happened
  // earlier, so the question speaks of a previous save; with "PENDING" the save was tried during
  // the check itself, so it speaks of the current changes. The refusal text differs in the same
  // way.
  const SwitchQuestion afterError = switchQuestion({false, "Disk full", "ERROR"});
  EXPECT_EQ(afterError.question,
            "Previous save failed: Disk full\n\nDo you want to discard your unsaved changes and "
            "continue?");
  EXPECT_EQ(afterError.refusal, "Cannot switch workspace: unsaved changes");
  const SwitchQuestion afterSave = switchQuestion({false, "Failed to save: x", "PENDING"});
  // Searching backwards from position 0 can only match at the start, so a result of 0 means the
  // question begins with this text.
  EXPECT_EQ(afterSave.question.rfind("Failed to save current changes: Failed to save: x\n\n", 0),
            0U);
  EXPECT_EQ(afterSave.refusal, "Cannot switch workspace: failed to save changes");
}

}  // namespace
}  // namespace vorlent::workspace
