/*
 * Watches collection and environment actions on their way through the store and keeps lists of the
 * ids they touch. The middleware sorts actions by slice, and the two record functions then choose
 * by action name how to learn the id: from the payload, or by comparing the slice's ids before and
 * after the action. Ids found in the payload are noted before the action runs. A snapshot action
 * clears its own slice's lists instead. Whichever path an action takes, it is passed on exactly
 * once through next.
 */
#include "store/change_tracker.h"

#include <algorithm>
#include <array>
#include <optional>

#include "store/collection_slice.h"
#include "store/environment_slice.h"

namespace vorlent::store {
namespace {

// An id already in the list keeps its place, so the list holds no duplicates and stays in
// first-recorded order.
void insert(std::vector<std::string>& ids, std::string_view id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.emplace_back(id);
}

void erase(std::vector<std::string>& ids, std::string_view id) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it != ids.end()) ids.erase(it);
}

// Answers nothing when the payload is not an object, the member is missing or it is not text, so
// callers can try one key after another without checking the shape first. An empty string still
// counts as found.
std::optional<std::string> textMember(const Json& payload, const char* key) {
  if (!payload.is_object()) return std::nullopt;
  const auto it = payload.find(key);
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Entries that are not text are skipped, and a payload that is not an array gives an empty list.
std::vector<std::string> stringsIn(const Json& payload) {
  std::vector<std::string> ids;
  if (!payload.is_array()) return ids;
  for (const Json& id : payload) {
    if (id.is_string()) ids.push_back(id.get<std::string>());
  }
  return ids;
}

// Actions whose collection id is only known once the store has given it.
constexpr std::array<std::string_view, 3> addedCollectionActions{
    "addCollection", "importCollection", "replaceCollection"};

// These names match the keys in the collection slice's tables without their "collection/" prefix.
// An action renamed there but not here would pass through unrecorded.
constexpr std::array<std::string_view, 14> namedCollectionActions{"upsertCollection",
                                                                  "updateCollection",
                                                                  "deleteCollection",
                                                                  "addFolder",
                                                                  "updateFolder",
                                                                  "addRequest",
                                                                  "updateRequest",
                                                                  "deleteItem",
                                                                  "moveItem",
                                                                  "duplicateRequest",
                                                                  "toggleFavorite",
                                                                  "copyItemToCollection",
                                                                  "moveItemToCollection",
                                                                  "updateCollectionContent"};

constexpr std::array<std::string_view, 9> namedEnvironmentActions{
    "updateEnvironment",   "deleteEnvironment", "addVariable",
    "updateVariable",      "deleteVariable",    "addTypedVariable",
    "updateTypedVariable", "setVariableType",   "addEnvironment"};

template <std::size_t N>
bool oneOf(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A missing slice and a slice of another type both come out as null, because a dynamic_cast of a
// null pointer is null. Callers then carry on as if there were no ids.
const CollectionSlice* collectionSlice(const Store& store) {
  return dynamic_cast<const CollectionSlice*>(store.find("collection"));
}

const EnvironmentSlice* environmentSlice(const Store& store) {
  return dynamic_cast<const EnvironmentSlice*>(store.find("environment"));
}

std::vector<std::string> collectionIds(const Store& store) {
  std::vector<std::string> ids;
  if (const auto* slice = collectionSlice(store); slice != nullptr) {
    for (const auto& collection : slice->state().collections) ids.push_back(collection.id);
  }
  return ids;
}

std::vector<std::string> environmentIds(const Store& store) {
  std::vector<std::string> ids;
  if (const auto* slice = environmentSlice(store); slice != nullptr) {
    for (const auto& environment : slice->state().environments) ids.push_back(environment.id);
  }
  return ids;
}

// Keeps the order of `after`. With before [a, b] and after [a, b, c] the answer is [c]; equal
// lists give an empty one.
std::vector<std::string> newIds(const std::vector<std::string>& before,
                                const std::vector<std::string>& after) {
  std::vector<std::string> added;
  for (const std::string& id : after) {
    if (std::find(before.begin(), before.end(), id) == before.end()) added.push_back(id);
  }
  return added;
}

// The collection an action names, in order of preference.
std::optional<std::string> namedCollection(const Store& store, const Action& action) {
  const Json& payload = action.payload;
  if (payload.is_string()) return payload.get<std::string>();
  // The order matters because one payload can carry several ids. An addRequest payload may hold a
  // collectionId and the new request's own id, and only the first of them names the collection.
  for (const char* key : {"collectionId", "id", "targetCollectionId", "existingId"}) {
    if (auto id = textMember(payload, key)) return id;
  }
  // Falls back to searching the trees for the item. This works only while the item is still there,
  // so it has to happen before the action is passed on.
  if (action.name() == "deleteItem") {
    const auto itemId = textMember(payload, "itemId");
    const auto* slice = collectionSlice(store);
    if (itemId && slice != nullptr) {
      if (const auto* owner = collectionContaining(slice->state(), *itemId); owner != nullptr) {
        return owner->id;
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> namedEnvironment(const Json& payload) {
  if (payload.is_string()) return payload.get<std::string>();
  // When both members are present, environmentId wins over id.
  if (auto id = textMember(payload, "environmentId")) return id;
  return textMember(payload, "id");
}

}  // namespace

bool ChangeTracker::hasLocalChanges() const {
  return !changedCollections_.empty() || !deletedCollections_.empty() ||
         !changedEnvironments_.empty() || !deletedEnvironments_.empty();
}

void ChangeTracker::clearAll() {
  clearCollections();
  clearEnvironments();
}

void ChangeTracker::clearCollections() {
  changedCollections_.clear();
  deletedCollections_.clear();
}

void ChangeTracker::clearEnvironments() {
  changedEnvironments_.clear();
  deletedEnvironments_.clear();
}

void ChangeTracker::markCollectionChanged(std::string_view id) {
  insert(changedCollections_, id);
}

void ChangeTracker::markEnvironmentChanged(std::string_view id) {
  insert(changedEnvironments_, id);
}

// The id leaves the changed list as it enters the deleted one, so a save is not asked to write a
// collection that is gone.
void ChangeTracker::deleteCollection(std::string_view id) {
  erase(changedCollections_, id);
  insert(deletedCollections_, id);
}

void ChangeTracker::deleteEnvironment(std::string_view id) {
  erase(changedEnvironments_, id);
  insert(deletedEnvironments_, id);
}

Middleware ChangeTracker::middleware() {
  return [this](Store& store, const Action& action, const Next& next) {
    if (action.slice() == "collection") {
      recordCollectionAction(store, action, next);
    } else if (action.slice() == "environment") {
      recordEnvironmentAction(store, action, next);
    } else {
      next(action);
    }
  };
}

void ChangeTracker::recordCollectionAction(Store& store, const Action& action, const Next& next) {
  const std::string_view name = action.name();
  if (name == "applyCollectionsSnapshot") {
    // Only the collection lists are emptied; recorded environment changes stay, as they belong to
    // the other snapshot action.
    clearCollections();
  } else if (name == "deleteCollectionsByIds") {
    for (const std::string& id : stringsIn(action.payload)) deleteCollection(id);
  } else if (oneOf(addedCollectionActions, name)) {
    // The ids are copied out before the action because the slice's state changes underneath. If
    // the store refuses the action, both lists are equal and nothing is marked.
    const auto before = collectionIds(store);
    next(action);
    for (const std::string& id : newIds(before, collectionIds(store))) markCollectionChanged(id);
    return;
  } else if (oneOf(namedCollectionActions, name)) {
    if (const auto id = namedCollection(store, action)) {
      if (name == "deleteCollection") {
        deleteCollection(*id);
      } else {
        markCollectionChanged(*id);
      }
    }
    // The payload of this action names two collections. namedCollection has already given the
    // target, so the source, which loses the item, is marked here.
    if (name == "moveItemToCollection") {
      if (const auto source = textMember(action.payload, "sourceCollectionId")) {
        markCollectionChanged(*source);
      }
    }
  }
  next(action);
}

void ChangeTracker::recordEnvironmentAction(Store& store, const Action& action, const Next& next) {
  const std::string_view name = action.name();
  if (name == "applyEnvironmentsSnapshot") {
    clearEnvironments();
  } else if (name == "deleteEnvironmentsByIds") {
    for (const std::string& id : stringsIn(action.payload)) deleteEnvironment(id);
  } else if (name == "importEnvironments") {
    if (action.payload.is_array()) {
      for (const Json& environment : action.payload) {
        // An imported environment without a text id is passed over, while the others in the same
        // array are still marked.
        if (auto id = textMember(environment, "id")) markEnvironmentChanged(*id);
      }
    }
  } else if (name == "addEnvironment" && !namedEnvironment(action.payload)) {
    // Without an id in the payload the store makes one; record that so the next save writes
    // the new environment.
    const auto before = environmentIds(store);
    next(action);
    for (const std::string& id : newIds(before, environmentIds(store))) markEnvironmentChanged(id);
    return;
  } else if (oneOf(namedEnvironmentActions, name)) {
    // An addEnvironment action that reaches this branch has an id in its payload; the branch above
    // took those without one.
    if (const auto id = namedEnvironment(action.payload)) {
      if (name == "deleteEnvironment") {
        deleteEnvironment(*id);
      } else {
        markEnvironmentChanged(*id);
      }
    }
  }
  next(action);
}

}  // namespace vorlent::store
