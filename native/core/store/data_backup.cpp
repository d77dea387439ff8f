#include "store/data_backup.h"

#include <algorithm>

#include "store/app_store.h"
#include "store/persistence.h"
#include "store/secret_runtime_slice.h"

namespace vorlent::store {
namespace {

constexpr const char* kFormat = "vorlent-backup";
constexpr int kVersion = 1;

// The link to a workspace folder belongs to this machine, not to the data: a backup neither
// carries nor replaces it, so restoring never points autosave at a folder the user did not pick.
bool travels(const std::string& key) {
  return key != "workspaceSync";
}

std::size_t countRequests(const Json& items) {
  std::size_t count = 0;
  if (!items.is_array()) return 0;
  for (const auto& item : items) {
    if (!item.is_object()) continue;
    auto nested = item.find("items");
    if (nested != item.end() && nested->is_array()) {
      count += countRequests(*nested);
    } else {
      ++count;
    }
  }
  return count;
}

std::size_t sizeOf(const Json& state, const char* member) {
  if (!state.is_object()) return 0;
  auto it = state.find(member);
  return it != state.end() && it->is_array() ? it->size() : 0;
}

Json stateOf(const Store& store, std::string_view key) {
  const SliceBase* slice = store.find(key);
  return slice != nullptr ? slice->toJson() : Json();
}

// Cached bodies are keyed by history entries; replacing the history leaves them pointing at
// nothing. The store's listeners (persistence, the page's mirror, the vault) also learn of the
// replaced slices through this dispatch, as they would after any action.
Status dropCachedBodies(Store& store) {
  return store.dispatch(Action("responseBodyCache/clearCache", Json(nullptr)));
}

// Puts `states` into the store's persisted slices that travel; a key without a state takes
// the state of a fresh store. Checked on a scratch store first, so a state that does not restore
// changes nothing.
Status replacePersisted(Store& store, const Json& states) {
  AppStore scratch = createAppStore();
  std::vector<std::pair<SliceBase*, Json>> planned;
  for (const auto& key : Persistence::persistedKeys()) {
    if (!travels(key)) continue;
    SliceBase* target = store.find(key);
    SliceBase* check = scratch.store->find(key);
    if (target == nullptr || check == nullptr) continue;
    Json state = states.contains(key) ? states.at(key) : check->toJson();
    if (!check->restoreFrom(state)) {
      return Status::failure("The saved " + key + " data could not be read");
    }
    planned.emplace_back(target, check->toJson());
  }
  for (auto& [slice, state] : planned) {
    if (!slice->restoreFrom(state)) {
      return Status::failure("The " + std::string(slice->key()) + " data could not be replaced");
    }
  }
  return dropCachedBodies(store);
}

}  // namespace

DataCounts countData(const Json& collectionState, const Json& environmentState,
                     const Json& historyState) {
  DataCounts counts;
  counts.collections = sizeOf(collectionState, "collections");
  if (collectionState.is_object() && collectionState.contains("collections") &&
      collectionState["collections"].is_array()) {
    for (const auto& collection : collectionState["collections"]) {
      if (collection.is_object() && collection.contains("items")) {
        counts.requests += countRequests(collection["items"]);
      }
    }
  }
  counts.environments = sizeOf(environmentState, "environments");
  counts.historyEntries = sizeOf(historyState, "entries");
  return counts;
}

DataCounts countData(const Store& store) {
  return countData(stateOf(store, "collection"), stateOf(store, "environment"),
                   stateOf(store, "history"));
}

std::string writeBackup(const Store& store, std::string_view createdAt) {
  Json state = Json::object();
  for (const auto& key : Persistence::persistedKeys()) {
    if (!travels(key)) continue;
    if (const SliceBase* slice = store.find(key)) state[key] = slice->toJson();
  }
  Json secretKeys = Json::array();
  for (const auto& [key, value] : store.get<SecretRuntimeSlice>().state().secrets) {
    secretKeys.push_back(key);
  }
  Json file = Json::object();
  file["format"] = kFormat;
  file["version"] = kVersion;
  file["createdAt"] = createdAt;
  file["state"] = std::move(state);
  file["secretKeys"] = std::move(secretKeys);
  return file.dump(2, ' ', false, Json::error_handler_t::replace);
}

Result<Backup> readBackup(std::string_view text) {
  Json file = Json::parse(text, nullptr, false);
  if (file.is_discarded() || !file.is_object()) {
    return Result<Backup>::failure("This file is not a Vorlent backup: it is not JSON");
  }
  auto format = file.find("format");
  if (format == file.end() || *format != kFormat) {
    return Result<Backup>::failure("This file is not a Vorlent backup");
  }
  auto version = file.find("version");
  if (version == file.end() || !version->is_number_integer() || *version != kVersion) {
    return Result<Backup>::failure("This backup was written by another version of Vorlent");
  }
  auto state = file.find("state");
  if (state == file.end() || !state->is_object()) {
    return Result<Backup>::failure("This backup holds no data");
  }
  Backup backup;
  if (auto created = file.find("createdAt"); created != file.end() && created->is_string()) {
    backup.createdAt = created->get<std::string>();
  }
  // Only what travels is read back, checked slice by slice on a store of its own.
  AppStore scratch = createAppStore();
  backup.state = Json::object();
  for (const auto& key : Persistence::persistedKeys()) {
    if (!travels(key)) continue;
    auto it = state->find(key);
    if (it == state->end()) continue;
    SliceBase* check = scratch.store->find(key);
    if (check == nullptr) continue;
    if (!it->is_object() || !check->restoreFrom(*it)) {
      return Result<Backup>::failure("The " + key + " data in this backup is damaged");
    }
    backup.state[key] = check->toJson();
  }
  if (auto keys = file.find("secretKeys"); keys != file.end() && keys->is_array()) {
    for (const auto& key : *keys) {
      if (key.is_string()) backup.secretKeys.push_back(key.get<std::string>());
    }
  }
  backup.counts =
      countData(stateOf(*scratch.store, "collection"), stateOf(*scratch.store, "environment"),
                stateOf(*scratch.store, "history"));
  return backup;
}

Status restoreBackup(Store& store, const Backup& backup) {
  return replacePersisted(store, backup.state);
}

Status clearAllData(Store& store) {
  // A cleared program starts like a first start, so the link goes too; by its own action, as
  // an unlink from the workspace indicator would, so sync learns of it the usual way and never
  // writes the emptied state into the folder.
  if (Status unlinked = store.dispatch(Action("workspaceSync/unlinkWorkspace", Json(nullptr)));
      !unlinked) {
    return unlinked;
  }
  if (Status replaced = replacePersisted(store, Json::object()); !replaced) return replaced;
  return store.dispatch(Action("secretRuntime/clearAllSecrets", Json(nullptr)));
}

Status clearHistory(Store& store) {
  if (Status cleared = store.dispatch(Action("history/clearHistory", Json(nullptr))); !cleared) {
    return cleared;
  }
  return dropCachedBodies(store);
}

}  // namespace vorlent::store
