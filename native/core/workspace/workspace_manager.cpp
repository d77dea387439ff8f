/*
 * Plans and carries out the three ways of joining the session with a folder: import, export and
 * init. buildPlan only inspects the folder and the given records, and describes the outcome as
 * operations and warnings. applyIntent later does the work from the plan's intent and target path;
 * it reads or writes the folder anew instead of replaying the listed operations. A successful run
 * normally ends with the folder linked for syncing, and a failure is returned as an outcome built
 * by `failed`.
 */
#include "workspace/workspace_manager.h"

#include "store/collection_slice.h"
#include "store/environment_slice.h"
#include "workspace/folder_format.h"
#include "workspace/folder_reader.h"
#include "workspace/folder_writer.h"

namespace vorlent::workspace {
namespace {

using store::Json;
using store::PlanOperation;
using store::PlanWarning;
using store::WorkspacePlan;

// Stops after the second number because callers append the rest: counted(2, 3) gives "2
// collections and 3", followed by " environments will be ...".
std::string counted(std::size_t collections, std::size_t environments) {
  return std::to_string(collections) + " collections and " + std::to_string(environments);
}

// One create operation per collection and environment, under `prefix`, with the names the
// writer will give them.
void addStoreOperations(WorkspacePlan& plan, const std::string& prefix,
                        const std::vector<model::Collection>& collections,
                        const std::vector<model::Environment>& environments) {
  // The prefix is either empty or ends in "/", since it is joined without a separator. Names come
  // from the same functions the writer uses, so the listed paths match what a write produces.
  const std::vector<std::string> dirs = collectionDirNames(collections);
  for (std::size_t i = 0; i < collections.size(); ++i) {
    plan.operations.push_back({"create", prefix + std::string(kCollectionsDir) + "/" + dirs[i],
                               "collection", collections[i].name});
    ++plan.summary.collectionsToCreate;
  }
  const std::vector<std::string> files = environmentFileNames(environments);
  for (std::size_t i = 0; i < environments.size(); ++i) {
    plan.operations.push_back({"create", prefix + std::string(kEnvironmentsDir) + "/" + files[i],
                               "environment", environments[i].name});
    ++plan.summary.environmentsToCreate;
  }
}

void planImport(WorkspacePlan& plan, const std::string& folder, std::size_t storeCollections,
                std::size_t storeEnvironments) {
  // Validation supplies names and errors without loading the records into the session; applyIntent
  // does the real read.
  const ValidateResult found = validateWorkspace(folder);
  if (!found.valid && !found.errors.empty()) {
    // When neither kind of content is found, one hint replaces the individual errors. Otherwise
    // each error becomes its own warning, so the user sees what is wrong with a partly usable
    // folder.
    if (!found.hasCollections && !found.hasEnvironments) {
      plan.warnings.push_back({"warning", "Folder is not a Vorlent workspace",
                               "Select \"New Project\" instead to initialize this folder."});
    } else {
      for (const std::string& error : found.errors) {
        plan.warnings.push_back({"warning", error, std::nullopt});
      }
    }
  }
  for (const std::string& name : found.collectionNames) {
    // The path is derived from the record's name for display and is not looked up on disk.
    plan.operations.push_back({"create",
                               std::string(kCollectionsDir) + "/" + sanitizeFileName(name),
                               "collection", name});
    ++plan.summary.collectionsToCreate;
  }
  for (const std::string& name : found.environmentNames) {
    plan.operations.push_back(
        {"create", std::string(kEnvironmentsDir) + "/" + sanitizeFileName(name) + ".env",
         "environment", name});
    ++plan.summary.environmentsToCreate;
  }
  // Import replaces the session rather than merging into it, so a single existing record is enough
  // to warn.
  if (storeCollections > 0 || storeEnvironments > 0) {
    plan.warnings.push_back({"info", "Your current session will be replaced",
                             counted(storeCollections, storeEnvironments) +
                                 " environments will be replaced with the imported data."});
  }
  if (plan.operations.empty() && plan.warnings.empty()) {
    plan.warnings.push_back(
        {"warning", "No data found to import",
         "The folder appears to be empty or does not contain valid workspace data."});
  }
}

void planExport(WorkspacePlan& plan, const std::string& folder,
                const std::vector<model::Collection>& collections,
                const std::vector<model::Environment>& environments) {
  const std::string name = sanitizeFileName(kDefaultWorkspaceName);
  // The root includes the new subdirectory, while operation paths are relative to the chosen
  // folder and so start with its name. applyIntent exports with the same default name, which makes
  // both agree.
  plan.workspaceRoot = joinPath({folder, name});
  addStoreOperations(plan, name + "/", collections, environments);
  if (plan.operations.empty()) {
    plan.warnings.push_back(
        {"warning", "Nothing to export", "You have no collections or environments to export."});
  } else {
    plan.warnings.push_back({"info", "Will create workspace folder \"" + name + "\"",
                             "Files will be saved to: " + plan.workspaceRoot});
  }
}

void planInit(WorkspacePlan& plan, const std::string& folder,
              const std::vector<model::Collection>& collections,
              const std::vector<model::Environment>& environments) {
  // The only case that yields an error and no operations; a folder that merely has other contents
  // gets a warning and a full plan.
  if (isWorkspace(folder)) {
    plan.warnings.push_back(
        {"error", "This folder is already a Vorlent project",
         "Use \"Open Project\" to load this workspace, or select a different folder."});
    return;
  }
  // Names starting with "." do not count, so a folder holding just .git raises no warning.
  if (!isEmptyFolder(folder)) {
    plan.warnings.push_back(
        {"warning", "This folder is not empty",
         "Vorlent will add workspace files here. Existing files will not be modified."});
  }
  // These four entries are in every init plan that gets this far. Exporting 2 collections and 1
  // environment with it adds three more, giving 7 operations.
  plan.operations.push_back({"create", std::string(kWorkspaceFile), "file", "Workspace metadata"});
  plan.operations.push_back(
      {"create", std::string(kCollectionsDir) + "/", "folder", "Collections folder"});
  plan.operations.push_back(
      {"create", std::string(kEnvironmentsDir) + "/", "folder", "Environments folder"});
  plan.operations.push_back({"create", std::string(kGitignoreFile), "file", "Git ignore file"});
  if (collections.empty() && environments.empty()) return;
  const std::string counts = counted(collections.size(), environments.size());
  // A fresh start lists no record operations, because the session is cleared before the project is
  // written.
  if (plan.options.startFreshInApp) {
    plan.warnings.push_back(
        {"info", "Your current work will be cleared",
         counts + " environments will be backed up to localStorage before starting fresh."});
  } else {
    addStoreOperations(plan, "", collections, environments);
    plan.warnings.push_back({"info", "Current work will be exported",
                             counts + " environments will be saved to the new workspace."});
  }
}

// Builds a new outcome instead of changing a half-filled one, and puts the same text in the
// overall error and in the result's error list.
IntentOutcome failed(std::string error, const WorkspacePlan& plan) {
  IntentOutcome out;
  out.error = std::move(error);
  out.result.planId = plan.planId;
  out.result.errors = {out.error};
  return out;
}

// Collections and environments go in as two separate actions, collections first. Passing two empty
// lists clears the session.
void replaceStore(store::Store& store, const std::vector<model::Collection>& collections,
                  const std::vector<model::Environment>& environments) {
  (void)store.dispatch(store::Action("collection/applyCollectionsSnapshot",
                                     Json{{"collections", collections}, {"mode", "replace"}}));
  (void)store.dispatch(store::Action("environment/applyEnvironmentsSnapshot",
                                     Json{{"environments", environments}, {"mode", "replace"}}));
}

}  // namespace

Result<WorkspacePlan> buildPlan(const std::string& intent, const std::string& folder,
                                const store::PlanOptions& options,
                                const std::vector<model::Collection>& collections,
                                const std::vector<model::Environment>& environments,
                                std::int64_t nowMs) {
  // Rejecting other intents here lets the final branch below stand for init.
  if (intent != "import" && intent != "export" && intent != "init") {
    return Result<WorkspacePlan>::failure("Failed to generate plan");
  }
  WorkspacePlan plan;
  // The id and createdAt come from the same clock value: 5000 gives "plan-5000".
  plan.planId = "plan-" + std::to_string(nowMs);
  plan.intent = intent;
  plan.targetPath = folder;
  // A default that holds for import and init; planExport overwrites it with the subdirectory it
  // will create.
  plan.workspaceRoot = folder;
  // Must be set before planInit runs, which reads startFreshInApp from the plan.
  plan.options = options;
  plan.createdAt = nowMs;
  if (intent == "import") {
    planImport(plan, folder, collections.size(), environments.size());
  } else if (intent == "export") {
    planExport(plan, folder, collections, environments);
  } else {
    planInit(plan, folder, collections, environments);
  }
  // Computed last, from the finished plan; a change to the plan after this line would not be
  // reflected in it.
  plan.checksum = store::planChecksum(plan);
  return plan;
}

// The wording depends on whether an earlier save had already failed or the save made for this
// switch did. With state "ERROR" and reason "disk full" the question opens "Previous save failed:
// disk full".
SwitchQuestion switchQuestion(const PreSwitchCheck& check) {
  const std::string ask = "\n\nDo you want to discard your unsaved changes and continue?";
  if (check.previousState == "ERROR") {
    return {"Previous save failed: " + check.reason + ask,
            "Cannot switch workspace: unsaved changes"};
  }
  return {"Failed to save current changes: " + check.reason + ask,
          "Cannot switch workspace: failed to save changes"};
}

IntentOutcome applyIntent(store::Store& store, WorkspaceSync& sync, const WorkspacePlan& plan,
                          const store::PlanOptions& options, std::int64_t nowMs) {
  // The folder the user chose. For export it is the parent directory, so plan.workspaceRoot would
  // not do here: writeWorkspace appends the name itself.
  const std::string& folder = plan.targetPath;
  const auto& collections = store.get<store::CollectionSlice>().state().collections;
  const auto& environments = store.get<store::EnvironmentSlice>().state().environments;
  IntentOutcome out;
  out.result.planId = plan.planId;

  // The link to whatever was linked before ends here; its unsaved changes were settled by the
  // pre-switch check.
  const auto relink = [&](const std::string& path) -> bool {
    // A link to the same path is not dropped first; link is simply called again. On failure the
    // reason is left in out.error, which the callers hand to `failed`.
    if (sync.isLinked() && sync.linkedPath() != path) (void)sync.unlink(false);
    const LinkResult linked = sync.link(path, false);
    if (!linked.success) out.error = linked.error;
    // Autosave is only ever switched on here; without autosync this step leaves the setting alone.
    if (linked.success && options.autosync) sync.setAutosave(true);
    return linked.success;
  };

  if (plan.intent == "import") {
    ReadResult read = readWorkspace(folder);
    // Returns before the store is touched, so a failed read leaves the session as it was.
    if (!read.success) return failed(read.error.empty() ? "Import failed" : read.error, plan);
    replaceStore(store, read.collections, read.environments);
    // A folder without workspace.json is read, but there is nothing to keep in step with.
    if (hasWorkspaceFile(folder)) {
      // The other branch drops any existing link, which would otherwise tie the imported records
      // to a folder they did not come from.
      if (!relink(folder)) return failed(out.error, plan);
    } else if (sync.isLinked()) {
      (void)sync.unlink(false);
    }
    out.notice = "Imported " + std::to_string(read.counts.collections) + " collections and " +
                 std::to_string(read.counts.environments) + " environments";
    // Counts top-level records only: 3 collections and 2 environments give 5, however many
    // requests they hold.
    out.result.appliedOperations = read.counts.collections + read.counts.environments;
    // Files skipped while reading are reported here although the import succeeds, so a non-empty
    // error list does not mean failure.
    out.result.errors = read.warnings;
    out.result.workspacePath = folder;
  } else if (plan.intent == "export") {
    const FullWriteResult written =
        writeWorkspace(collections, environments, folder, kDefaultWorkspaceName);
    if (!written.success) {
      return failed(written.error.empty() ? "Export failed" : written.error, plan);
    }
    // The link goes to the directory the export created, not to the chosen parent.
    if (!relink(written.rootPath)) return failed(out.error, plan);
    out.notice = "Exported " + std::to_string(written.counts.collections) + " collections and " +
                 std::to_string(written.counts.environments) + " environments";
    out.result.appliedOperations = written.counts.collections + written.counts.environments;
    out.result.workspacePath = written.rootPath;
  } else if (plan.intent == "init") {
    // An empty session needs neither a backup nor clearing. Otherwise the backup has to be
    // dispatched before replaceStore takes the records out.
    if (options.startFreshInApp && (!collections.empty() || !environments.empty())) {
      const SessionBackup backup{"backup-" + std::to_string(nowMs), nowMs, "init", collections,
                                 environments};
      (void)store.dispatch(
          store::Action("workspaceIntent/addSessionBackup", sessionBackupJson(backup)));
      replaceStore(store, {}, {});
    }
    // Read again because a fresh start has just changed the store; the new project is written from
    // what the store holds now.
    const auto& kept = store.get<store::CollectionSlice>().state().collections;
    const auto& keptEnvironments = store.get<store::EnvironmentSlice>().state().environments;
    if (Status written = writeNewProject(kept, keptEnvironments, folder, kDefaultWorkspaceName);
        !written) {
      return failed(
          written.message().empty() ? "Failed to initialize workspace" : written.message(), plan);
    }
    if (!relink(folder)) return failed(out.error, plan);
    out.notice = "New workspace initialized";
    // Taken from the plan, so it includes the metadata file and folder entries as well as the
    // records.
    out.result.appliedOperations = static_cast<std::int64_t>(plan.operations.size());
    out.result.workspacePath = folder;
  } else {
    return failed("Apply failed", plan);
  }
  // Reached only when one of the three intents ran to its end; the failure paths above all return
  // through `failed`.
  out.success = true;
  out.result.success = true;
  return out;
}

}  // namespace vorlent::workspace
