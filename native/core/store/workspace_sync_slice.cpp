/*
 * Turns named updates and stored JSON into the state of a linked folder and of autosaving. The
 * constructor hands a table of handlers to the base class, keyed by action name; a handler that
 * can't use its payload returns false before it changes the state. Saved state goes out through
 * the to_json overloads and comes back through restore, which reads the same keys. The read
 * helpers serve both routes, so a sync result is checked alike whether it arrives as an action or
 * from storage. The clock is passed in and stamps autosave errors, save attempts and successful
 * saves.
 */
#include "store/workspace_sync_slice.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/text.h"
#include "store/slice_payload.h"

namespace vorlent::store {
namespace {

// Values are compared exactly, case included. A new status must be added here, or both
// setSyncStatus and readLink will refuse it.
constexpr std::array<std::string_view, 3> kSyncStatuses{"idle", "syncing", "error"};
constexpr std::array<std::string_view, 3> kAutosaveStates{"CLEAN", "PENDING", "ERROR"};

template <std::size_t N>
bool isOneOf(std::string_view value, const std::array<std::string_view, N>& allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// The chain stops at the first member that fails, so `out` may be half filled on false; readItems
// then throws the item away.
bool readItem(const Json& json, SyncItem& out) {
  return json.is_object() && payload::field(json, "id", out.id) &&
         payload::field(json, "type", out.type) && payload::field(json, "name", out.name) &&
         payload::field(json, "path", out.path) && payload::field(json, "lastSeen", out.lastSeen);
}

// Absent or null: `out` stays as it is; a list of item records: `out` takes it.
bool readItems(const Json& object, std::string_view key, std::vector<SyncItem>& out) {
  const Json* list = payload::member(object, key);
  if (list == nullptr || list->is_null()) return true;
  if (!list->is_array()) return false;
  // The list is built aside and moved in at the end, so one bad record rejects the whole list and
  // leaves `out` untouched.
  std::vector<SyncItem> items;
  for (const auto& json : *list) {
    SyncItem item;
    if (!readItem(json, item)) return false;
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return true;
}

// All or nothing: one unusable member or an unlisted syncStatus loses the whole link, not just
// that member.
std::optional<LinkedWorkspace> readLink(const Json& json) {
  LinkedWorkspace link;
  // A link without a text path is refused up front, whatever its other members hold.
  if (!json.is_object() || !payload::text(payload::member(json, "path"))) return std::nullopt;
  const bool ok = payload::field(json, "path", link.path) &&
                  payload::field(json, "lastSyncTime", link.lastSyncTime) &&
                  payload::field(json, "lastFolderMtime", link.lastFolderMtime) &&
                  payload::field(json, "syncStatus", link.syncStatus) &&
                  readItems(json, "removedFromFolder", link.removedFromFolder) &&
                  readItems(json, "localOnlyItems", link.localOnlyItems);
  if (!ok || !isOneOf(link.syncStatus, kSyncStatuses)) return std::nullopt;
  return link;
}

std::optional<AutosaveError> readAutosaveError(const Json& json) {
  AutosaveError error;
  if (!json.is_object()) return std::nullopt;
  const bool ok = payload::field(json, "code", error.code) &&
                  payload::field(json, "message", error.message) &&
                  payload::field(json, "timestamp", error.timestamp) &&
                  payload::field(json, "retryable", error.retryable);
  if (!ok) return std::nullopt;
  return error;
}

// Matches are plain substrings, so "busy" is also found inside a longer word. An empty word list
// gives false.
bool containsAny(const std::string& text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

using State = WorkspaceSyncState;
using Handler = TypedSlice<State>::Handler;

// Builds a handler for one boolean member, chosen by the member pointer, so the flags share one
// type check. A payload that isn't a boolean leaves the flag as it was.
Handler setBool(bool State::*field) {
  return [field](State& state, const Json& payload) {
    const auto value = payload::boolean(payload);
    if (!value) return false;
    state.*field = *value;
    return true;
  };
}

// The clock is captured by value in the lambdas that need it, because the table outlives this call
// and its reference parameter.
std::map<std::string, Handler, std::less<>> handlers(const NowMs& now) {
  std::map<std::string, Handler, std::less<>> table;

  table["workspaceSync/linkWorkspace"] = [](State& state, const Json& payload) {
    auto path = payload::text(payload::member(payload, "path"));
    // The path may come as an object's "path" member or as the bare payload text; the member wins.
    if (!path) path = payload::text(payload);
    if (!path) return false;
    // Starting from a fresh record means that linking again, even to the same path, drops the old
    // sync times and item lists and puts the status back to "idle".
    LinkedWorkspace link;
    link.path = std::move(*path);
    state.linkedWorkspace = std::move(link);
    return true;
  };

  table["workspaceSync/unlinkWorkspace"] = [](State& state, const Json&) {
    state.linkedWorkspace.reset();
    // The last result describes the folder being unlinked, so it goes with the link.
    state.lastApplyResult.reset();
    return true;
  };

  table["workspaceSync/setSyncStatus"] = [](State& state, const Json& payload) {
    auto status = payload::text(payload);
    if (!state.linkedWorkspace || !status || !isOneOf(*status, kSyncStatuses)) return false;
    state.linkedWorkspace->syncStatus = std::move(*status);
    return true;
  };

  table["workspaceSync/setSyncInProgress"] = setBool(&State::syncInProgress);

  table["workspaceSync/updateLastSyncTime"] = [](State& state, const Json& payload) {
    const auto syncTime = payload::integer(payload::member(payload, "syncTime"));
    if (!state.linkedWorkspace || !syncTime) return false;
    // A stamp that could not be taken arrives as null and is recorded as unknown.
    std::optional<std::int64_t> folderMtime = state.linkedWorkspace->lastFolderMtime;
    // The stamp is read into a local copy and both times are assigned only afterwards, so a bad
    // folderMtime doesn't leave a new sync time beside an old stamp.
    if (!payload::field(payload, "folderMtime", folderMtime)) return false;
    state.linkedWorkspace->lastSyncTime = *syncTime;
    state.linkedWorkspace->lastFolderMtime = folderMtime;
    return true;
  };

  table["workspaceSync/setApplyResult"] = [](State& state, const Json& payload) {
    auto difference = readSyncDifference(payload);
    if (!difference) return false;
    // The link's lists are copies and must be taken before the result is moved from below. Without
    // a link the result is still kept.
    if (state.linkedWorkspace) {
      state.linkedWorkspace->removedFromFolder = difference->removedFromFolder;
      state.linkedWorkspace->localOnlyItems = difference->localOnly;
    }
    state.lastApplyResult = std::move(*difference);
    return true;
  };

  table["workspaceSync/clearRemovedItems"] = [](State& state, const Json&) {
    if (!state.linkedWorkspace) return false;
    state.linkedWorkspace->removedFromFolder.clear();
    return true;
  };

  table["workspaceSync/clearLocalOnlyItems"] = [](State& state, const Json&) {
    if (!state.linkedWorkspace) return false;
    state.linkedWorkspace->localOnlyItems.clear();
    return true;
  };

  table["workspaceSync/setAutosaveState"] = [](State& state, const Json& payload) {
    auto value = payload::text(payload);
    if (!value || !isOneOf(*value, kAutosaveStates)) return false;
    state.autosaveState = std::move(*value);
    // Only "CLEAN" drops the error. Going from "ERROR" to "PENDING" keeps it, so the last failure
    // stays readable while a save is waiting.
    if (state.autosaveState == "CLEAN") state.autosaveError.reset();
    return true;
  };

  table["workspaceSync/setAutosaveError"] = [now](State& state, const Json& payload) {
    auto message = payload::text(payload::member(payload, "message"));
    if (!message) return false;
    std::optional<std::string> code;
    bool retryable = true;
    if (!payload::field(payload, "code", code) ||
        !payload::field(payload, "retryable", retryable)) {
      return false;
    }
    AutosaveError error;
    // A non-empty code from the payload wins; otherwise the message decides. This must run before
    // the message is moved on the next line.
    error.code = code && !code->empty() ? std::move(*code) : classifyAutosaveError(*message);
    error.message = std::move(*message);
    error.timestamp = now();
    error.retryable = retryable;
    state.autosaveState = "ERROR";
    state.autosaveError = std::move(error);
    return true;
  };

  // Removes only the error record and leaves autosaveState as it is; resetAutosaveState resets
  // both. With no error there is nothing to change, hence false.
  table["workspaceSync/clearAutosaveError"] = [](State& state, const Json&) {
    if (!state.autosaveError) return false;
    state.autosaveError.reset();
    return true;
  };

  table["workspaceSync/setAutosaveEnabled"] = setBool(&State::autosaveEnabled);

  table["workspaceSync/resetAutosaveState"] = [](State& state, const Json&) {
    state.autosaveState = "CLEAN";
    state.autosaveError.reset();
    return true;
  };

  table["workspaceSync/recordSuccessfulSave"] = [now](State& state, const Json&) {
    // One clock reading serves both fields, so after a successful save the two times are equal. A
    // later recordSaveAttempt moves only the attempt time on.
    const std::int64_t time = now();
    state.lastSuccessfulSaveAt = time;
    state.lastSaveAttemptAt = time;
    ++state.saveVersion;
    return true;
  };

  table["workspaceSync/recordSaveAttempt"] = [now](State& state, const Json&) {
    state.lastSaveAttemptAt = now();
    return true;
  };

  return table;
}

template <typename T>
Json optionalJson(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

void to_json(Json& json, const SyncItem& item) {
  json = Json::object();
  json["id"] = item.id;
  json["type"] = item.type;
  json["name"] = item.name;
  json["path"] = item.path;
  json["lastSeen"] = item.lastSeen;
}

void to_json(Json& json, const LinkedWorkspace& link) {
  json = Json::object();
  json["path"] = link.path;
  json["lastSyncTime"] = optionalJson(link.lastSyncTime);
  json["lastFolderMtime"] = optionalJson(link.lastFolderMtime);
  json["syncStatus"] = link.syncStatus;
  json["removedFromFolder"] = link.removedFromFolder;
  json["localOnlyItems"] = link.localOnlyItems;
}

void to_json(Json& json, const SyncDifference& difference) {
  json = Json::object();
  json["added"] = difference.added;
  json["updated"] = difference.updated;
  json["removedFromFolder"] = difference.removedFromFolder;
  json["localOnly"] = difference.localOnly;
  json["errors"] = difference.errors;
}

void to_json(Json& json, const AutosaveError& error) {
  json = Json::object();
  json["code"] = error.code;
  json["message"] = error.message;
  json["timestamp"] = error.timestamp;
  json["retryable"] = error.retryable;
}

// The keys here must match those in restore; renaming one on one side alone loses that member on
// reload.
void to_json(Json& json, const WorkspaceSyncState& state) {
  json = Json::object();
  json["linkedWorkspace"] = optionalJson(state.linkedWorkspace);
  json["syncInProgress"] = state.syncInProgress;
  json["lastApplyResult"] = optionalJson(state.lastApplyResult);
  json["autosaveState"] = state.autosaveState;
  json["autosaveError"] = optionalJson(state.autosaveError);
  json["autosaveEnabled"] = state.autosaveEnabled;
  json["lastSuccessfulSaveAt"] = optionalJson(state.lastSuccessfulSaveAt);
  json["lastSaveAttemptAt"] = optionalJson(state.lastSaveAttemptAt);
  json["saveVersion"] = state.saveVersion;
}

// A bad record in one list rejects the whole difference. A stored null, which is how an empty
// lastApplyResult is written, isn't an object and so comes back as empty.
std::optional<SyncDifference> readSyncDifference(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  SyncDifference difference;
  const bool ok = readItems(json, "added", difference.added) &&
                  readItems(json, "updated", difference.updated) &&
                  readItems(json, "removedFromFolder", difference.removedFromFolder) &&
                  readItems(json, "localOnly", difference.localOnly);
  if (!ok) return std::nullopt;
  if (const Json* errors = payload::member(json, "errors");
      errors != nullptr && !errors->is_null()) {
    if (!errors->is_array()) return std::nullopt;
    // Error entries are kept as raw JSON, with no check on their shape.
    difference.errors.assign(errors->begin(), errors->end());
  }
  return difference;
}

// The first matching group wins, so order matters: "Cannot parse: file not found" gives
// FOLDER_MISSING, although "parse" also appears in the last group. The search words must be lower
// case, because the message is lowered first.
std::string classifyAutosaveError(std::string_view message) {
  const std::string lower = platform::toLowerAscii(message);
  if (containsAny(lower, {"no such file", "not found", "does not exist"})) return "FOLDER_MISSING";
  if (containsAny(lower, {"permission denied", "access denied", "not permitted"})) {
    return "PERMISSION_DENIED";
  }
  if (containsAny(lower, {"disk full", "no space", "quota exceeded"})) return "DISK_FULL";
  if (containsAny(lower, {"locked", "in use", "busy"})) return "FILE_LOCKED";
  if (containsAny(lower, {"json", "serialize", "parse"})) return "SERIALIZATION_FAILED";
  return "UNKNOWN";
}

WorkspaceSyncSlice::WorkspaceSyncSlice(NowMs nowMs)
    : TypedSlice(State{}, handlers(orSystemClock(std::move(nowMs)))) {}

bool WorkspaceSyncSlice::restore(const Json& stored) {
  if (!stored.is_object()) return false;
  // Reading into a fresh state means that what can't be used falls back to its initial value, not
  // to what the slice held before. A root that isn't an object returns earlier and changes
  // nothing.
  State state;
  if (const Json* link = payload::member(stored, "linkedWorkspace")) {
    // An unreadable link leaves the workspace unlinked, while the other members are still
    // restored.
    state.linkedWorkspace = readLink(*link);
  }
  if (const Json* difference = payload::member(stored, "lastApplyResult")) {
    state.lastApplyResult = readSyncDifference(*difference);
  }
  if (const Json* error = payload::member(stored, "autosaveError")) {
    state.autosaveError = readAutosaveError(*error);
  }
  if (auto value = payload::text(payload::member(stored, "autosaveState"));
      value && isOneOf(*value, kAutosaveStates)) {
    state.autosaveState = std::move(*value);
  }
  // Each member on its own: one of the wrong type keeps its initial value.
  bool flag = false;
  if (payload::field(stored, "syncInProgress", flag)) state.syncInProgress = flag;
  // Set to autosaveEnabled's own default, so that the value read for syncInProgress can't carry
  // over should the next read leave the variable alone.
  flag = true;
  if (payload::field(stored, "autosaveEnabled", flag)) state.autosaveEnabled = flag;
  std::optional<std::int64_t> time;
  if (payload::field(stored, "lastSuccessfulSaveAt", time)) state.lastSuccessfulSaveAt = time;
  // Cleared for the same reason: the time of the last successful save must not pass as the last
  // attempt.
  time.reset();
  if (payload::field(stored, "lastSaveAttemptAt", time)) state.lastSaveAttemptAt = time;
  if (const auto version = payload::integer(payload::member(stored, "saveVersion"))) {
    state.saveVersion = *version;
  }
  // The state is swapped in once, after all members have been read.
  setState(std::move(state));
  return true;
}

}  // namespace vorlent::store
