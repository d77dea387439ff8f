#pragma once

// Keeps a linked workspace folder and the store in step: autosave of changed collections and
// environments into the folder, reading the folder back when it changed on disk, linking and
// unlinking, discarding unsaved changes and the check made before switching workspaces.
// Runs on the store thread; time comes from the executor and clock given, so tests drive it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/collection.h"
#include "model/environment.h"
#include "store/change_tracker.h"
#include "store/executor.h"
#include "store/slice_clock.h"
#include "store/store.h"
#include "store/workspace_sync_slice.h"

namespace vorlent::workspace {

inline constexpr const char* kSyncInProgressCode = "SYNC_IN_PROGRESS";
inline constexpr const char* kFolderNotFoundCode = "FOLDER_NOT_FOUND";
inline constexpr const char* kImportFailedCode = "IMPORT_FAILED";

// A save starts this long after the last change...
inline constexpr std::chrono::milliseconds kSaveDelay{2000};
// ...and at least this long after the previous successful save.
inline constexpr std::chrono::milliseconds kMinSaveInterval{5000};
// Focus syncs closer together than this are skipped.
inline constexpr std::chrono::milliseconds kFocusSyncInterval{1000};

struct SyncOptions {
  std::string mode = "replace";  // or "merge"
  bool skipIfUnchanged = true;
};

struct SyncResult {
  bool success = false;
  bool skipped = false;  // the folder had not changed
  std::string error;
  std::string code;
  store::SyncDifference difference;
};

struct LinkResult {
  bool success = false;
  std::string error;
  bool needsInitialization = false;
};

struct SaveResult {
  bool success = false;
  std::vector<std::string> errors;
};

// Error texts as one notice: "; " in stored errors, ", " in the toasts.
std::string joinErrors(const std::vector<std::string>& errors, std::string_view separator);

struct PreSwitchCheck {
  bool safe = false;
  std::string reason;
  std::string previousState;  // "CLEAN", "PENDING" or "ERROR"
};

// The difference between the store and what was read: ids only in the folder are added, ids
// on both sides updated, ids only in the store removed from the folder.
store::SyncDifference syncDifference(const std::vector<model::Collection>& storeCollections,
                                     const std::vector<model::Environment>& storeEnvironments,
                                     const std::vector<model::Collection>& folderCollections,
                                     const std::vector<model::Environment>& folderEnvironments,
                                     std::int64_t now);

class WorkspaceSync {
 public:
  // The store must hold the collection, environment and workspaceSync slices and run the
  // tracker's middleware; every argument must outlive this object.
  WorkspaceSync(store::Store& store, store::ChangeTracker& changes, store::Executor& executor,
                store::NowMs nowMs = {});
  WorkspaceSync(const WorkspaceSync&) = delete;
  WorkspaceSync& operator=(const WorkspaceSync&) = delete;
  ~WorkspaceSync();

  // Store middleware to add after the change tracker's: schedules a save after each action
  // that changes collections or environments while a folder is linked.
  store::Middleware autosaveTrigger();

  LinkResult link(const std::string& path, bool syncOnLink = true,
                  const std::string& mode = "replace");
  Status unlink(bool saveFirst);
  SyncResult syncFromFolder(const std::string& path, const SyncOptions& options = {});
  SaveResult saveNow();
  void scheduleSave();
  Status discardChanges(bool reload = true);
  PreSwitchCheck preSwitchCheck();
  void setAutosave(bool on);

  // When the window gains focus: re-reads the folder if it changed on disk. Collections and
  // environments with unsaved edits keep the store's version (and stay marked for the next
  // save); everything else takes the folder's.
  SyncResult onFocus();

  [[nodiscard]] bool isLinked() const;
  [[nodiscard]] std::optional<std::string> linkedPath() const;
  [[nodiscard]] bool hasLocalChanges() const;
  [[nodiscard]] bool savePending() const { return timer_.active(); }
  [[nodiscard]] bool autosaveOn() const { return autosaveOn_; }
  // The status the page shows: the slice plus the unsaved state.
  [[nodiscard]] store::Json status() const;
  [[nodiscard]] store::Store& store() const { return store_; }
  [[nodiscard]] std::int64_t nowMs() const { return nowMs_(); }

 private:
  const store::WorkspaceSyncState& syncState() const;
  void dispatch(std::string type, store::Json payload = nullptr);
  SaveResult runSave();
  SyncResult syncFolder(const std::string& path, const SyncOptions& options, bool keepLocalEdits);
  void setAutosaveError(const std::string& message, const std::string& code);

  store::Store& store_;
  store::ChangeTracker& changes_;
  store::Executor& executor_;
  store::NowMs nowMs_;
  store::TimerHandle timer_;
  bool saving_ = false;
  bool discarding_ = false;
  bool autosaveOn_ = true;
  bool fullWriteNeeded_ = false;
  std::int64_t lastSuccessfulSave_ = 0;
  std::optional<std::int64_t> lastFocusSync_;
};

// Session backups: what the store held before a fresh start, so it can be brought back.
struct SessionBackup {
  std::string id;
  std::int64_t createdAt = 0;
  std::string reason;
  std::vector<model::Collection> collections;
  std::vector<model::Environment> environments;
};

store::Json sessionBackupJson(const SessionBackup& backup);
std::optional<SessionBackup> parseSessionBackup(const store::Json& json);
// Replaces the store's collections and environments with the backup's.
void restoreSessionBackup(store::Store& store, const SessionBackup& backup);

}  // namespace vorlent::workspace
