/*
 * Keeps the store and a linked workspace folder in step. Edits pass through the middleware, which
 * marks them pending and starts a timer; when it fires, the save writes either the changed records
 * or, after a deletion, the whole workspace. In the other direction, a sync reads the folder,
 * works out the difference, optionally lays unsaved edits over it and applies the result as
 * snapshots. Both directions rest on the change tracker, the link held in the store and the flag
 * that asks for a full write. A save is refused while a sync runs, and the snapshots clear the
 * tracker, so steps around them must keep their order.
 */
#include "workspace/workspace_sync.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "model/json_member.h"
#include "model/tree.h"
#include "platform/file_commands.h"
#include "store/collection_slice.h"
#include "store/environment_slice.h"
#include "workspace/folder_format.h"
#include "workspace/folder_reader.h"
#include "workspace/folder_writer.h"

namespace vorlent::workspace {
namespace {

using store::Json;

// Actions that count as edits worth saving. The snapshot actions a sync dispatches are left out on
// purpose of the match, so reading the folder does not schedule a write back to it. A new editing
// action has to be added here, or autosave will not react to it.
constexpr std::array<std::string_view, 26> kSavingActions{"collection/addCollection",
                                                          "collection/upsertCollection",
                                                          "collection/importCollection",
                                                          "collection/updateCollection",
                                                          "collection/addFolder",
                                                          "collection/updateFolder",
                                                          "collection/addRequest",
                                                          "collection/updateRequest",
                                                          "collection/deleteItem",
                                                          "collection/moveItem",
                                                          "collection/duplicateRequest",
                                                          "collection/copyItemToCollection",
                                                          "collection/moveItemToCollection",
                                                          "collection/deleteCollection",
                                                          "collection/deleteCollectionsByIds",
                                                          "collection/updateCollectionContent",
                                                          "environment/importEnvironments",
                                                          "environment/updateEnvironment",
                                                          "environment/addVariable",
                                                          "environment/updateVariable",
                                                          "environment/deleteVariable",
                                                          "environment/addTypedVariable",
                                                          "environment/updateTypedVariable",
                                                          "environment/setVariableType",
                                                          "environment/deleteEnvironment",
                                                          "environment/deleteEnvironmentsByIds"};

// Deletions are only seen by a full write, which removes what the store no longer holds.
constexpr std::array<std::string_view, 5> kFullWriteActions{
    "collection/deleteCollection", "collection/deleteItem", "environment/deleteEnvironment",
    "collection/deleteCollectionsByIds", "environment/deleteEnvironmentsByIds"};

// Compares whole action types, so a prefix such as "collection/" matches nothing.
template <std::size_t N>
bool oneOf(const std::array<std::string_view, N>& list, std::string_view type) {
  return std::find(list.begin(), list.end(), type) != list.end();
}

// Gives the folder's own name for a full write. "/home/me/api/" loses its trailing slash and
// yields "api"; a path without a slash comes back whole. The size check stops the trimming at one
// character, so "/" is not reduced to an empty view before the search.
std::string lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

using ItemIndex = std::unordered_map<std::string, store::SyncItem>;

// Walks a tree depth first and records each item under its id, with a path built from the names
// above it: request "Login" in folder "Auth" of collection "Shop" becomes "Shop/Auth/Login". The
// separate order list is needed because the map is unordered and the difference should list items
// in tree order.
void indexItems(const std::vector<model::TreeItem>& items, const std::string& prefix,
                std::int64_t now, ItemIndex& out, std::vector<std::string>& order) {
  for (const model::TreeItem& item : items) {
    const std::string path = prefix + "/" + model::itemName(item);
    store::SyncItem entry{model::itemId(item), model::isFolder(item) ? "folder" : "request",
                          model::itemName(item), path, now};
    // When an id occurs twice, the first item keeps the entry and the id enters the order list
    // once, so the difference cannot report it twice.
    if (out.try_emplace(entry.id, entry).second) order.push_back(entry.id);
    if (const auto* folder = std::get_if<model::Folder>(&item)) {
      indexItems(folder->items, path, now, out, order);
    }
  }
}

// Puts collections, their items and environments into one index keyed by id alone. An environment
// sharing an id with a collection or item would therefore be dropped, as the earlier entry wins.
void indexAll(const std::vector<model::Collection>& collections,
              const std::vector<model::Environment>& environments, std::int64_t now, ItemIndex& out,
              std::vector<std::string>& order) {
  for (const model::Collection& collection : collections) {
    store::SyncItem entry{collection.id, "collection", collection.name, collection.name, now};
    if (out.try_emplace(entry.id, entry).second) order.push_back(entry.id);
    indexItems(collection.items, collection.name, now, out, order);
  }
  for (const model::Environment& environment : environments) {
    store::SyncItem entry{environment.id, "environment", environment.name,
                          "environments/" + environment.name, now};
    if (out.try_emplace(entry.id, entry).second) order.push_back(entry.id);
  }
}

// A recognised credential reaches the folder as a reference to its own variable. Reading that
// back must not replace the real value the store still holds.
void keepRedactedValues(model::Environment& fromFolder, const model::Environment& inStore) {
  std::vector<model::Variables::Entry> entries;
  entries.reserve(fromFolder.variables.size());
  // Rebuilds the list entry by entry to keep the folder's order. If variable "token" reads
  // "{{token}}" and the store holds "abc", the result is "abc"; if the store has no "token", the
  // reference stays as read. A reference to another variable, such as "{{other}}", is an ordinary
  // value and is kept.
  for (const auto& [name, value] : fromFolder.variables) {
    const auto* text = std::get_if<std::string>(&value);
    const model::VariableValue* held = inStore.variables.find(name);
    if (text != nullptr && held != nullptr && *text == "{{" + name + "}}") {
      entries.emplace_back(name, *held);
    } else {
      entries.emplace_back(name, value);
    }
  }
  fromFolder.variables = model::Variables(std::move(entries));
}

// Linear search that returns a pointer into the given vector, or null when no record has the id.
// The pointer is valid only as long as that vector is not changed.
template <typename Record>
const Record* findById(const std::vector<Record>& records, const std::string& id) {
  const auto at = std::find_if(records.begin(), records.end(),
                               [&](const Record& record) { return record.id == id; });
  return at == records.end() ? nullptr : &*at;
}

// The folder's records, except that those with unsaved edits keep the store's version and
// those deleted locally stay deleted.
template <typename Record>
std::vector<Record> withLocalEdits(std::vector<Record> fromFolder,
                                   const std::vector<Record>& inStore,
                                   const std::vector<std::string>& changed,
                                   const std::vector<std::string>& deleted) {
  // Example: the folder has a, b and c, the store has edited versions of a and d, and b was
  // deleted locally. The first loop takes the store's a, skips b and keeps the folder's c; the
  // second adds d, giving a, c, d.
  const std::unordered_set<std::string> changedIds(changed.begin(), changed.end());
  const std::unordered_set<std::string> deletedIds(deleted.begin(), deleted.end());
  std::vector<Record> out;
  for (Record& record : fromFolder) {
    // Tested before the changed ids, so a record marked both changed and deleted is not brought
    // back from the folder.
    if (deletedIds.contains(record.id)) continue;
    const Record* local = changedIds.contains(record.id) ? findById(inStore, record.id) : nullptr;
    // A changed id the store no longer holds falls back to the folder's record.
    out.push_back(local != nullptr ? *local : std::move(record));
  }
  // Adds edited records the folder does not have, for instance a collection created since the last
  // save. Without this pass a replacing snapshot would drop them.
  for (const Record& record : inStore) {
    if (changedIds.contains(record.id) && findById(out, record.id) == nullptr) {
      out.push_back(record);
    }
  }
  return out;
}

}  // namespace

// The separator goes in only once there is text before it: "a" and "b" with "; " give "a; b", and
// an empty list gives an empty string.
std::string joinErrors(const std::vector<std::string>& errors, std::string_view separator) {
  std::string out;
  for (const std::string& error : errors) {
    if (!out.empty()) out += separator;
    out += error;
  }
  return out;
}

// Compares by id only. With a and b in the store and b and c in the folder, c is added, b is
// updated and a is removed from the folder. An id on both sides counts as updated even if its
// content is the same, and the entry carries the folder's name and path; removed entries carry the
// store's.
store::SyncDifference syncDifference(const std::vector<model::Collection>& storeCollections,
                                     const std::vector<model::Environment>& storeEnvironments,
                                     const std::vector<model::Collection>& folderCollections,
                                     const std::vector<model::Environment>& folderEnvironments,
                                     std::int64_t now) {
  ItemIndex inStore;
  ItemIndex inFolder;
  std::vector<std::string> storeOrder;
  std::vector<std::string> folderOrder;
  indexAll(storeCollections, storeEnvironments, now, inStore, storeOrder);
  indexAll(folderCollections, folderEnvironments, now, inFolder, folderOrder);
  store::SyncDifference difference;
  for (const std::string& id : folderOrder) {
    (inStore.contains(id) ? difference.updated : difference.added).push_back(inFolder.at(id));
  }
  for (const std::string& id : storeOrder) {
    if (!inFolder.contains(id)) difference.removedFromFolder.push_back(inStore.at(id));
  }
  return difference;
}

WorkspaceSync::WorkspaceSync(store::Store& store, store::ChangeTracker& changes,
                             store::Executor& executor, store::NowMs nowMs)
    : store_(store),
      changes_(changes),
      executor_(executor),
      nowMs_(store::orSystemClock(std::move(nowMs))) {}

// The timer's callback captures this object, so a save still waiting must not fire after it is
// gone.
WorkspaceSync::~WorkspaceSync() {
  timer_.cancel();
}

// Returns a reference into the store rather than a copy. Code that needs a value across a dispatch
// should copy it first, as linkedPath() does.
const store::WorkspaceSyncState& WorkspaceSync::syncState() const {
  return store_.get<store::WorkspaceSyncSlice>().state();
}

void WorkspaceSync::dispatch(std::string type, Json payload) {
  (void)store_.dispatch(store::Action(std::move(type), std::move(payload)));
}

bool WorkspaceSync::isLinked() const {
  return syncState().linkedWorkspace.has_value();
}

// Returns a copy, so the path stays usable while a save or sync dispatches actions that touch the
// link.
std::optional<std::string> WorkspaceSync::linkedPath() const {
  const auto& link = syncState().linkedWorkspace;
  return link ? std::optional<std::string>(link->path) : std::nullopt;
}

bool WorkspaceSync::hasLocalChanges() const {
  return changes_.hasLocalChanges();
}

// The returned middleware captures this object and must not run after its destruction. It passes
// every action on first and only then decides whether a save is due, so the checks see the state
// the action left behind.
store::Middleware WorkspaceSync::autosaveTrigger() {
  return [this](store::Store&, const store::Action& action, const store::Next& next) {
    next(action);
    if (!autosaveOn_ || !isLinked() || !oneOf(kSavingActions, action.type)) return;
    // Reached only by types that are also in the saving list, so a deletion action must be in both
    // lists to have an effect. The flag is kept apart from the timer, so a later edit that
    // restarts the timer does not lose the need for a full write.
    if (oneOf(kFullWriteActions, action.type)) fullWriteNeeded_ = true;
    // This action's type is not in the saving list, so dispatching it from inside the middleware
    // does not schedule another save.
    dispatch("workspaceSync/setAutosaveState", "PENDING");
    scheduleSave();
  };
}

// Each call restarts the wait, so a burst of edits ends in one save after the last of them. After
// a recent save the wait grows until the minimum interval has passed: if that interval were 10 s
// and the last save 3 s ago, the wait would be 7 s, or kSaveDelay if that is longer. A zero time
// means nothing has been saved yet, and the plain delay applies.
void WorkspaceSync::scheduleSave() {
  timer_.cancel();
  std::chrono::milliseconds delay = kSaveDelay;
  if (lastSuccessfulSave_ > 0) {
    const std::chrono::milliseconds elapsed(nowMs_() - lastSuccessfulSave_);
    if (elapsed < kMinSaveInterval) delay = std::max(kSaveDelay, kMinSaveInterval - elapsed);
  }
  timer_ = executor_.postDelayed(delay, [this] { (void)saveNow(); });
}

SaveResult WorkspaceSync::saveNow() {
  // An explicit save covers what the scheduled one was waiting to write, so the timer is dropped.
  timer_.cancel();
  // Everything runs on the store thread, so a save asked for while one runs can only come from
  // inside it; the flag refuses that one.
  return runSave();
}

// Writes pending work to the linked folder and reports success also when there is nothing to do.
// The checks run in order: a nested save is refused, a missing link resets the state to clean, a
// running sync refuses the save, and an empty tracker without the full write flag ends early.
SaveResult WorkspaceSync::runSave() {
  if (saving_) return {false, {"Save already in progress"}};
  const auto path = linkedPath();
  if (!path) {
    fullWriteNeeded_ = false;
    dispatch("workspaceSync/setAutosaveState", "CLEAN");
    return {true, {}};
  }
  // Writing while the folder is being read could mix old and new content. The tracker and the
  // autosave state stay as they are, so the edits remain pending.
  if (syncState().syncInProgress) return {false, {"Sync in progress, skipping autosave"}};
  if (!hasLocalChanges() && !fullWriteNeeded_) {
    dispatch("workspaceSync/setAutosaveState", "CLEAN");
    return {true, {}};
  }
  saving_ = true;
  dispatch("workspaceSync/recordSaveAttempt");
  const auto& collections = store_.get<store::CollectionSlice>().state().collections;
  const auto& environments = store_.get<store::EnvironmentSlice>().state().environments;
  std::vector<std::string> errors;
  if (!platform::pathExists(*path)) {
    // The writers create the directories they need: saving into a folder removed outside the
    // program would bring back a part of it, which the next sync would then read as the whole
    // workspace.
    errors.push_back("Workspace folder not found: " + *path);
  } else if (fullWriteNeeded_) {
    const FullWriteResult written =
        writeWorkspaceInto(collections, environments, *path, lastComponent(*path));
    // The flag stays until a full write succeeds: deletions reach the folder only this way.
    if (written.success) {
      fullWriteNeeded_ = false;
    } else {
      errors.push_back(written.error);
    }
  } else {
    // Only changed records are written here. The writers receive the whole list and an index,
    // hence the search by position, and an id no longer in the store matches nothing. One failed
    // record does not stop the others; its message joins the list.
    for (const std::string& id : changes_.changedCollectionIds()) {
      for (std::size_t i = 0; i < collections.size(); ++i) {
        if (collections[i].id != id) continue;
        if (Status done = writeCollection(collections, i, *path); !done) {
          errors.push_back("Collection \"" + collections[i].name + "\": " + done.message());
        }
      }
    }
    for (const std::string& id : changes_.changedEnvironmentIds()) {
      for (std::size_t i = 0; i < environments.size(); ++i) {
        if (environments[i].id != id) continue;
        if (Status done = writeEnvironment(environments, i, *path); !done) {
          errors.push_back("Environment \"" + environments[i].name + "\": " + done.message());
        }
      }
    }
  }
  // The tracker is cleared only when everything succeeded. If one of three collections fails, all
  // three stay marked and the next save writes them again. The save time is also set only here, so
  // a failed save does not lengthen the next wait.
  if (errors.empty()) {
    changes_.clearAll();
    lastSuccessfulSave_ = nowMs_();
    dispatch("workspaceSync/setAutosaveState", "CLEAN");
    dispatch("workspaceSync/recordSuccessfulSave");
  } else {
    dispatch("workspaceSync/setAutosaveError",
             Json{{"message", joinErrors(errors, "; ")}, {"retryable", true}});
  }
  saving_ = false;
  return {errors.empty(), errors};
}

void WorkspaceSync::setAutosaveError(const std::string& message, const std::string& code) {
  dispatch("workspaceSync/setAutosaveError",
           Json{{"message", message}, {"code", code}, {"retryable", true}});
}

// Unsaved edits are not merged in: the folder's records are what the snapshots carry. Only the
// focus sync can ask for local edits to be kept.
SyncResult WorkspaceSync::syncFromFolder(const std::string& path, const SyncOptions& options) {
  return syncFolder(path, options, false);
}

// Shared body of the syncs. The checks before the in-progress flag is set may return freely; after
// that, each return has to clear the flag, or later syncs and saves would be refused.
SyncResult WorkspaceSync::syncFolder(const std::string& path, const SyncOptions& options,
                                     bool keepLocalEdits) {
  SyncResult result;
  if (syncState().syncInProgress) {
    result.error = "Sync already in progress";
    result.code = kSyncInProgressCode;
    return result;
  }
  if (!platform::pathExists(path)) {
    dispatch("workspaceSync/setSyncStatus", "error");
    result.error =
        "The linked workspace folder no longer exists. It may have been moved or deleted.";
    result.code = kFolderNotFoundCode;
    return result;
  }
  // Skips reading when the folder's stamp is not newer than the one recorded at the last sync:
  // with 500 recorded, 500 is skipped and 501 is read. If either stamp is missing the folder is
  // read, as nothing shows it is unchanged.
  if (options.skipIfUnchanged && isLinked()) {
    const auto stamp = folderChangeStamp(path);
    const auto last = syncState().linkedWorkspace->lastFolderMtime;
    if (stamp && last && *stamp <= *last) {
      result.success = true;
      result.skipped = true;
      return result;
    }
  }
  dispatch("workspaceSync/setSyncInProgress", true);
  dispatch("workspaceSync/setSyncStatus", "syncing");
  ReadResult read = readWorkspace(path);
  if (!read.success) {
    dispatch("workspaceSync/setSyncStatus", "error");
    dispatch("workspaceSync/setSyncInProgress", false);
    result.error = read.error;
    return result;
  }
  // These refer to the store's current records. The difference, the redacted values and the local
  // edits all depend on them, so that work has to come before the snapshots replace them.
  const auto& collections = store_.get<store::CollectionSlice>().state().collections;
  const auto& environments = store_.get<store::EnvironmentSlice>().state().environments;
  const std::int64_t now = nowMs_();
  result.difference =
      syncDifference(collections, environments, read.collections, read.environments, now);
  // Done for every sync, with or without local edits, since the folder may hold only references
  // where the store has real values. Environments new to the store have nothing to restore.
  for (model::Environment& environment : read.environments) {
    if (const auto* held = findById(environments, environment.id)) {
      keepRedactedValues(environment, *held);
    }
  }
  std::vector<std::string> keptCollections;
  std::vector<std::string> keptEnvironments;
  if (keepLocalEdits) {
    // The ids are copied before the snapshots, because they are needed again afterwards to mark
    // the kept records.
    keptCollections = changes_.changedCollectionIds();
    keptEnvironments = changes_.changedEnvironmentIds();
    read.collections = withLocalEdits(std::move(read.collections), collections, keptCollections,
                                      changes_.deletedCollectionIds());
    read.environments = withLocalEdits(std::move(read.environments), environments, keptEnvironments,
                                       changes_.deletedEnvironmentIds());
  }
  dispatch("collection/applyCollectionsSnapshot",
           Json{{"collections", read.collections}, {"mode", options.mode}});
  dispatch("environment/applyEnvironmentsSnapshot",
           Json{{"environments", read.environments}, {"mode", options.mode}});
  // The snapshots cleared the tracker; unsaved edits that were kept must still be saved.
  for (const std::string& id : keptCollections) changes_.markCollectionChanged(id);
  for (const std::string& id : keptEnvironments) changes_.markEnvironmentChanged(id);

  // Stays null when the folder gives no stamp. The recorded value is what a later sync with
  // skipIfUnchanged compares against.
  Json stamp = nullptr;
  if (const auto after = folderChangeStamp(path)) stamp = *after;
  dispatch("workspaceSync/updateLastSyncTime", Json{{"syncTime", now}, {"folderMtime", stamp}});
  dispatch("workspaceSync/setApplyResult", result.difference);
  dispatch("workspaceSync/setSyncStatus", "idle");
  dispatch("workspaceSync/setSyncInProgress", false);
  result.success = true;
  return result;
}

// Refuses a missing folder and one without a workspace file; only the second sets
// needsInitialization, so the caller can tell a folder that could be set up from one that cannot
// be reached.
LinkResult WorkspaceSync::link(const std::string& path, bool syncOnLink, const std::string& mode) {
  LinkResult result;
  if (!platform::pathExists(path)) {
    result.error = "The selected folder does not exist or is inaccessible.";
    return result;
  }
  if (!hasWorkspaceFile(path)) {
    result.error = "This folder is empty or not a Vorlent workspace.";
    result.needsInitialization = true;
    return result;
  }
  // The link comes before the sync because the sync time, folder stamp and sync status are kept
  // with the linked workspace. If the sync then fails, the link is taken back so that no folder
  // stays linked without having been read.
  dispatch("workspaceSync/linkWorkspace", Json{{"path", path}});
  if (syncOnLink) {
    const SyncResult synced = syncFromFolder(path, {mode, false});
    if (!synced.success) {
      dispatch("workspaceSync/unlinkWorkspace");
      result.error = "Failed to sync workspace: " + synced.error;
      return result;
    }
  }
  result.success = true;
  return result;
}

// With saveFirst, pending work goes out as a full write, which also covers deletions. If that
// write fails, the function returns before touching anything: the link, the timer and the tracked
// changes stay, and the caller can try again.
Status WorkspaceSync::unlink(bool saveFirst) {
  if (saveFirst && (hasLocalChanges() || fullWriteNeeded_)) {
    if (const auto path = linkedPath()) {
      const auto written = writeWorkspaceInto(
          store_.get<store::CollectionSlice>().state().collections,
          store_.get<store::EnvironmentSlice>().state().environments, *path, lastComponent(*path));
      if (!written.success)
        return Status::failure("Failed to save before unlink: " + written.error);
    }
  }
  // The timer and the flag belong to the folder being left. Kept, they could cause a save or a
  // full write in whichever folder is linked next.
  timer_.cancel();
  fullWriteNeeded_ = false;
  dispatch("workspaceSync/unlinkWorkspace");
  changes_.clearAll();
  return okStatus();
}

// Forgets pending work and, with reload set and a folder linked, replaces the store's content from
// the folder. Without reload the edited content stays in the store but no longer counts as
// unsaved.
Status WorkspaceSync::discardChanges(bool reload) {
  if (discarding_) return Status::failure("Discard already in progress");
  discarding_ = true;
  // The timer is stopped and the tracker emptied before the reload, so that no scheduled save
  // writes the discarded edits.
  timer_.cancel();
  changes_.clearAll();
  fullWriteNeeded_ = false;
  saving_ = false;
  Status result = okStatus();
  if (const auto path = linkedPath(); reload && path) {
    const SyncResult synced = syncFromFolder(*path, {"replace", false});
    if (!synced.success) {
      const std::string message =
          synced.error.empty() ? "Failed to reload workspace" : synced.error;
      // Only a missing folder gets its own code; any other failure, a sync already running
      // included, is reported as "UNKNOWN".
      setAutosaveError(message, synced.code == kFolderNotFoundCode ? "FOLDER_MISSING" : "UNKNOWN");
      result = Status::failure(message);
    }
  }
  // After a failed reload the error state set above must remain visible, so the state becomes
  // clean only on success.
  if (result) dispatch("workspaceSync/setAutosaveState", "CLEAN");
  discarding_ = false;
  return result;
}

// Decides whether the linked folder may be left without losing edits, saving them itself when
// autosave is on. An unlinked store always passes. The third value names the autosave state the
// decision was based on.
PreSwitchCheck WorkspaceSync::preSwitchCheck() {
  if (!isLinked()) return {true, "", "CLEAN"};
  const store::WorkspaceSyncState& state = syncState();
  const std::string unsaved =
      "You have unsaved changes. Save or discard before switching workspaces.";
  if (!state.autosaveEnabled) {
    // With autosave off nothing is written without the user's say, so unsaved edits block the
    // switch instead of being saved.
    if (hasLocalChanges()) return {false, unsaved, "PENDING"};
    return {true, "", "CLEAN"};
  }
  const auto failed = [](const SaveResult& save) {
    return PreSwitchCheck{false, "Failed to save pending changes: " + joinErrors(save.errors, "; "),
                          "PENDING"};
  };
  // The recorded state can lag behind the real one, so the timer, the running save, the tracker
  // and the full write flag are checked as well. If a save is already running, saveNow() refuses
  // and the switch is refused with it.
  if (state.autosaveState == "CLEAN") {
    if (timer_.active() || saving_ || hasLocalChanges() || fullWriteNeeded_) {
      const SaveResult save = saveNow();
      if (!save.success) return failed(save);
    }
    return {true, "", "CLEAN"};
  }
  if (state.autosaveState == "PENDING") {
    const SaveResult save = saveNow();
    if (!save.success) return failed(save);
    // Reports the state found on entry, although the save has just succeeded.
    return {true, "", "PENDING"};
  }
  // States other than clean and pending end here without a new attempt to save. The stored error
  // text is shown if there is one.
  const std::string message =
      state.autosaveError && !state.autosaveError->message.empty()
          ? state.autosaveError->message
          : "Previous save failed. Retry or discard changes before switching.";
  return {false, message, "ERROR"};
}

// Switching off stops a scheduled save but keeps the tracked edits. Switching on schedules nothing
// by itself; the next saving action does.
void WorkspaceSync::setAutosave(bool on) {
  autosaveOn_ = on;
  if (!on) timer_.cancel();
  dispatch("workspaceSync/setAutosaveEnabled", on);
}

// Rereads the folder when the program regains focus. Being unlinked, a running sync or a call too
// soon after the last one counts as a successful skip, not an error. The first call is not held
// back, as no time is recorded yet.
SyncResult WorkspaceSync::onFocus() {
  SyncResult result;
  const auto path = linkedPath();
  const std::int64_t now = nowMs_();
  if (!path || syncState().syncInProgress ||
      (lastFocusSync_ && now - *lastFocusSync_ < kFocusSyncInterval.count())) {
    result.success = true;
    result.skipped = true;
    return result;
  }
  // Recorded before the sync, so a failed attempt also has to wait out the interval instead of
  // being repeated on each focus change.
  lastFocusSync_ = now;
  // An unchanged folder is not read again. If there are unsaved edits they are laid over the
  // folder's records, so returning to the window does not discard them.
  return syncFolder(*path, {"replace", true}, hasLocalChanges());
}

// Values that need a link or an error are null when there is none, except the sync status, which
// is then "idle".
Json WorkspaceSync::status() const {
  const store::WorkspaceSyncState& state = syncState();
  Json out = Json::object();
  out["linked"] = state.linkedWorkspace.has_value();
  out["path"] = state.linkedWorkspace ? Json(state.linkedWorkspace->path) : Json(nullptr);
  out["syncStatus"] =
      state.linkedWorkspace ? Json(state.linkedWorkspace->syncStatus) : Json("idle");
  out["isSyncing"] = state.syncInProgress;
  out["lastSyncTime"] = state.linkedWorkspace && state.linkedWorkspace->lastSyncTime
                            ? Json(*state.linkedWorkspace->lastSyncTime)
                            : Json(nullptr);
  out["autosaveState"] = state.autosaveState;
  out["autosaveEnabled"] = autosaveOn_;
  out["autosaveError"] = state.autosaveError ? Json(state.autosaveError->message) : Json(nullptr);
  // A deletion may leave only the full write flag set, so the flag counts as unsaved work too.
  out["hasUnsavedChanges"] = hasLocalChanges() || fullWriteNeeded_;
  out["savePending"] = timer_.active();
  out["changedCollectionIds"] = changes_.changedCollectionIds();
  out["changedEnvironmentIds"] = changes_.changedEnvironmentIds();
  return out;
}

Json sessionBackupJson(const SessionBackup& backup) {
  return Json{{"id", backup.id},
              {"createdAt", backup.createdAt},
              {"reason", backup.reason},
              {"collections", backup.collections},
              {"environments", backup.environments}};
}

// Needs a string id and both arrays. A missing or mistyped createdAt or reason is tolerated and
// leaves the field's default.
std::optional<SessionBackup> parseSessionBackup(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  SessionBackup backup;
  const Json* id = model::member(json, "id");
  const Json* createdAt = model::member(json, "createdAt");
  const Json* reason = model::member(json, "reason");
  const Json* collections = model::member(json, "collections");
  const Json* environments = model::member(json, "environments");
  if (id == nullptr || !id->is_string() || collections == nullptr || !collections->is_array() ||
      environments == nullptr || !environments->is_array()) {
    return std::nullopt;
  }
  backup.id = id->get<std::string>();
  if (createdAt != nullptr && createdAt->is_number_integer()) {
    backup.createdAt = createdAt->get<std::int64_t>();
  }
  if (reason != nullptr && reason->is_string()) backup.reason = reason->get<std::string>();
  // One unreadable record rejects the whole backup. Restoring replaces the store's content, so a
  // shortened list would silently drop the records left out.
  for (const Json& item : *collections) {
    auto collection = model::parseCollection(item);
    if (!collection) return std::nullopt;
    backup.collections.push_back(std::move(collection).value());
  }
  for (const Json& item : *environments) {
    auto environment = model::parseEnvironment(item);
    if (!environment) return std::nullopt;
    backup.environments.push_back(std::move(environment).value());
  }
  return backup;
}

// Replaces both halves of the store, collections first. Neither action is in the saving list, so a
// restore does not schedule an autosave by itself.
void restoreSessionBackup(store::Store& store, const SessionBackup& backup) {
  (void)store.dispatch(
      store::Action("collection/applyCollectionsSnapshot",
                    Json{{"collections", backup.collections}, {"mode", "replace"}}));
  (void)store.dispatch(
      store::Action("environment/applyEnvironmentsSnapshot",
                    Json{{"environments", backup.environments}, {"mode", "replace"}}));
}

}  // namespace vorlent::workspace
