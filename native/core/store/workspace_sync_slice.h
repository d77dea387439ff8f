#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/slice.h"
#include "store/slice_clock.h"

namespace vorlent::store {

// One item of a sync difference.
struct SyncItem {
  std::string id;
  std::string type;  // "collection", "folder", "request" or "environment"
  std::string name;
  // A collection's name; for a folder or request the collection, enclosing folders and item
  // names joined by "/"; "environments/" and the name for an environment.
  std::string path;
  std::int64_t lastSeen = 0;  // ms

  bool operator==(const SyncItem&) const = default;
};

struct LinkedWorkspace {
  std::string path;
  std::optional<std::int64_t> lastSyncTime;     // ms
  std::optional<std::int64_t> lastFolderMtime;  // the folder change stamp at the last sync
  std::string syncStatus = "idle";              // "idle", "syncing" or "error"
  std::vector<SyncItem> removedFromFolder;
  std::vector<SyncItem> localOnlyItems;

  bool operator==(const LinkedWorkspace&) const = default;
};

// What the last sync from the folder found, compared with the store.
struct SyncDifference {
  std::vector<SyncItem> added;
  std::vector<SyncItem> updated;
  std::vector<SyncItem> removedFromFolder;
  std::vector<SyncItem> localOnly;
  std::vector<Json> errors;

  bool operator==(const SyncDifference&) const = default;
};

struct AutosaveError {
  // "FOLDER_MISSING", "PERMISSION_DENIED", "DISK_FULL", "FILE_LOCKED", "SERIALIZATION_FAILED"
  // or "UNKNOWN"
  std::string code;
  std::string message;
  std::int64_t timestamp = 0;  // ms
  bool retryable = true;

  bool operator==(const AutosaveError&) const = default;
};

struct WorkspaceSyncState {
  std::optional<LinkedWorkspace> linkedWorkspace;
  bool syncInProgress = false;
  std::optional<SyncDifference> lastApplyResult;
  std::string autosaveState = "CLEAN";  // "CLEAN", "PENDING" or "ERROR"
  std::optional<AutosaveError> autosaveError;
  bool autosaveEnabled = true;
  std::optional<std::int64_t> lastSuccessfulSaveAt;
  std::optional<std::int64_t> lastSaveAttemptAt;
  std::int64_t saveVersion = 0;  // counts successful saves

  bool operator==(const WorkspaceSyncState&) const = default;
};

// NOLINTBEGIN(readability-identifier-naming): the JSON library looks these up by name
void to_json(Json& json, const SyncItem& item);
void to_json(Json& json, const LinkedWorkspace& link);
void to_json(Json& json, const SyncDifference& difference);
void to_json(Json& json, const AutosaveError& error);
void to_json(Json& json, const WorkspaceSyncState& state);
// NOLINTEND(readability-identifier-naming)

std::optional<SyncDifference> readSyncDifference(const Json& json);

// The autosave error code a failure message points to, by the words in it.
std::string classifyAutosaveError(std::string_view message);

// The link to a workspace folder and the state of saving into it.
class WorkspaceSyncSlice : public TypedSlice<WorkspaceSyncState> {
 public:
  explicit WorkspaceSyncSlice(NowMs nowMs = {});

  [[nodiscard]] std::string_view key() const override { return "workspaceSync"; }

 protected:
  bool restore(const Json& stored) override;
};

}  // namespace vorlent::store
