/*
 * Holds the collections, the selection and the favourites, and changes them in answer to actions.
 * Two tables map action types to functions: handlers edit the state they are given and answer
 * false to refuse, while checks only read the state and answer a Commit that makes the change
 * later. Both read the JSON payload through the small helpers at the top, find nodes by id and
 * reach a node's list through its index path. Pointers and paths into a tree hold only until a
 * list changes, which decides the order of steps in the moves and deletions. Accepted changes to
 * collections raise collectionsVersion_.
 */
#include "store/collection_slice.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>

#include "model/id.h"
#include "model/tree.h"
#include "platform/text.h"
#include "store/name_match.h"

namespace vorlent::store {
namespace {

using model::Collection;
using model::Folder;
using model::SavedRequest;
using model::TreeItem;
using Items = std::vector<TreeItem>;

// The pointer leads into the payload itself and is good only as long as the payload lives. Null
// means the payload is no object or lacks the key; a member holding JSON null still gives a
// pointer.
const Json* member(const Json& payload, const char* key) {
  if (!payload.is_object()) return nullptr;
  const auto it = payload.find(key);
  return it == payload.end() ? nullptr : &*it;
}

// Text of the wrong type counts as missing, so one test in a handler covers both. An empty string
// is returned as it is; optionalId is the variant that drops it.
std::optional<std::string> text(const Json& payload, const char* key) {
  const Json* value = member(payload, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// An optional id member: absent, null and "" all mean none.
std::optional<std::string> optionalId(const Json& payload, const char* key) {
  auto id = text(payload, key);
  if (id && id->empty()) return std::nullopt;
  return id;
}

// The pointer leads into state.collections, so adding or removing a collection can leave it
// dangling.
Collection* findCollectionIn(CollectionState& state, std::string_view id) {
  for (Collection& collection : state.collections) {
    if (collection.id == id) return &collection;
  }
  return nullptr;
}

std::vector<std::string> namesOf(const Items& items) {
  std::vector<std::string> names;
  names.reserve(items.size());
  for (const TreeItem& item : items) names.push_back(model::itemName(item));
  return names;
}

// Folders and requests share one set of names within a list, so a folder can clash with a request.
bool holdsName(const Items& items, std::string_view name) {
  return std::any_of(items.begin(), items.end(), [name](const TreeItem& item) {
    return sameName(model::itemName(item), name);
  });
}

// The list a node goes into: the collection's root list, or the items of the folder given.
// Null when the folder is missing or is a request.
Items* listFor(Collection& collection, const std::optional<std::string>& folderId) {
  // No folder id means the root list, which is why callers read the member with optionalId: an
  // empty string then also selects the root.
  if (!folderId) return &collection.items;
  auto found = model::findById(collection.items, *folderId);
  if (!found) return nullptr;
  auto* folder = std::get_if<Folder>(found.item);
  return folder != nullptr ? &folder->items : nullptr;
}

// The list that holds the node at `path` (which must lead to a node).
Items& parentList(Items& root, const model::IndexPath& path) {
  // The last index of a path is the position within the list and the ones before it lead to the
  // folder. For path [2, 0, 3] the parent is [2, 0] and the node is entry 3 of that folder; path
  // [2] lies in the root list itself.
  if (path.size() <= 1) return root;
  const model::IndexPath parent(path.begin(), path.end() - 1);
  return std::get<Folder>(*model::itemAtPath(root, parent)).items;
}

// The node's own id and the ids of everything below it.
std::vector<std::string> idsWithin(const TreeItem& item) {
  std::vector<std::string> ids{model::itemId(item)};
  if (const auto* folder = std::get_if<Folder>(&item); folder != nullptr) {
    auto inner = model::allIds(folder->items);
    ids.insert(ids.end(), std::make_move_iterator(inner.begin()),
               std::make_move_iterator(inner.end()));
  }
  return ids;
}

bool contains(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The ids go into a set first, so the favourites are walked once even when a large folder or
// collection goes away.
void dropFavorites(CollectionState& state, const std::vector<std::string>& ids) {
  const std::unordered_set<std::string> gone(ids.begin(), ids.end());
  std::erase_if(state.favorites, [&gone](const std::string& id) { return gone.count(id) > 0; });
}

// After collections were removed: an active one among them hands over to the first left.
void handOverActive(CollectionState& state, const std::vector<std::string>& removedIds) {
  // Runs after the removal, so front() below is a collection that stays. Nothing changes when no
  // collection was active or the active one was not removed.
  if (!state.activeCollectionId || !contains(removedIds, *state.activeCollectionId)) return;
  state.activeCollectionId = state.collections.empty()
                                 ? std::nullopt
                                 : std::optional<std::string>(state.collections.front().id);
  // The active item is cleared along with the change of collection, so it does not stay on an item
  // of the removed one.
  state.activeItemId.reset();
}

// Removes the collections with these ids and everything that pointed into them.
bool removeCollections(CollectionState& state, const std::vector<std::string>& ids) {
  std::vector<std::string> removed;
  std::vector<std::string> goneIds;
  // The predicate also gathers ids, because a collection's tree can no longer be read once it is
  // erased. Collection ids go into both lists, ids of nested items only into goneIds.
  std::erase_if(state.collections, [&](const Collection& collection) {
    if (!contains(ids, collection.id)) return false;
    removed.push_back(collection.id);
    goneIds.push_back(collection.id);
    auto inner = model::allIds(collection.items);
    goneIds.insert(goneIds.end(), inner.begin(), inner.end());
    return true;
  });
  // False when no id matched, so that deleting something unknown counts as a refused action.
  if (removed.empty()) return false;
  dropFavorites(state, goneIds);
  handOverActive(state, removed);
  return true;
}

// A missing member and a request that cannot be parsed both answer nothing, which makes the
// calling handler refuse the action.
std::optional<model::RequestSpec> storedRequest(const Json* json) {
  if (json == nullptr) return std::nullopt;
  auto spec = model::parseRequestSpec(*json);
  if (!spec) return std::nullopt;
  // The link back to a saved request belongs to the editor only.
  spec->sourceInfo.reset();
  return std::move(spec).value();
}

// Entries that are not text are dropped, but a payload that is no array is refused as a whole.
std::optional<std::vector<std::string>> idList(const Json& payload) {
  if (!payload.is_array()) return std::nullopt;
  std::vector<std::string> ids;
  for (const Json& id : payload) {
    if (id.is_string()) ids.push_back(id.get<std::string>());
  }
  return ids;
}

// One collection that cannot be parsed refuses the whole list, so a snapshot or a stored state is
// never taken in part.
std::optional<std::vector<Collection>> collectionList(const Json* json) {
  if (json == nullptr || !json->is_array()) return std::nullopt;
  std::vector<Collection> collections;
  collections.reserve(json->size());
  for (const Json& item : *json) {
    auto collection = model::parseCollection(item);
    if (!collection) return std::nullopt;
    collections.push_back(std::move(collection).value());
  }
  return collections;
}

std::vector<std::string> collectionNames(const CollectionState& state) {
  std::vector<std::string> names;
  for (const Collection& collection : state.collections) names.push_back(collection.name);
  return names;
}

// --- handlers -------------------------------------------------------------------------------

bool addCollection(CollectionState& state, const Json& payload) {
  auto name = text(payload, "name");
  if (!name) return false;
  // Collection names are unique under sameName, and a clash refuses the action instead of
  // numbering the name as an import does.
  for (const Collection& existing : state.collections) {
    if (sameName(existing.name, *name)) return false;
  }
  Collection collection;
  collection.id = model::newId();
  collection.name = std::move(*name);
  collection.description = text(payload, "description");
  // The id has to be copied before the next line moves the collection away. A new collection
  // becomes the active one.
  state.activeCollectionId = collection.id;
  state.collections.push_back(std::move(collection));
  return true;
}

bool updateCollection(CollectionState& state, const Json& payload) {
  const auto id = text(payload, "id");
  auto name = text(payload, "name");
  if (!id || !name) return false;
  Collection* collection = findCollectionIn(state, *id);
  if (collection == nullptr) return false;
  // When the new name equals the old one under sameName, the stored spelling stays and no other
  // collection is checked. Otherwise the name must be free among the others, with this collection
  // left out by address.
  if (!sameName(collection->name, *name)) {
    for (const Collection& other : state.collections) {
      if (&other != collection && sameName(other.name, *name)) return false;
    }
    collection->name = std::move(*name);
  }
  // A payload without a description clears the stored one; updateCollectionContent keeps it in
  // that case.
  collection->description = text(payload, "description");
  return true;
}

bool deleteCollection(CollectionState& state, const Json& payload) {
  if (!payload.is_string()) return false;
  return removeCollections(state, {payload.get<std::string>()});
}

using Commit = TypedSlice<CollectionState>::Commit;

// The handlers below are checks: they run on every selection or save in a workspace that may
// hold thousands of requests, so they prepare the change instead of working on a copy.
std::optional<Commit> setActiveCollection(const CollectionState& state, const Json& payload) {
  if (!payload.is_string()) return std::nullopt;
  auto id = payload.get<std::string>();
  const bool exists = std::any_of(state.collections.begin(), state.collections.end(),
                                  [&](const Collection& c) { return c.id == id; });
  if (!exists) return std::nullopt;
  // The id is checked against the state now and the commit only stores it. The active item is
  // cleared even when the same collection is selected again.
  return Commit([id = std::move(id)](CollectionState& next) mutable {
    next.activeCollectionId = std::move(id);
    next.activeItemId.reset();
  });
}

bool addFolder(CollectionState& state, const Json& payload) {
  const auto collectionId = text(payload, "collectionId");
  auto name = text(payload, "name");
  if (!collectionId || !name) return false;
  Collection* collection = findCollectionIn(state, *collectionId);
  if (collection == nullptr) return false;
  Items* list = listFor(*collection, optionalId(payload, "parentFolderId"));
  // Refuses a parent that is missing or is a request, and a name already held by any node in that
  // list. The same name in another folder is no clash.
  if (list == nullptr || holdsName(*list, *name)) return false;
  Folder folder;
  folder.id = model::newId();
  folder.name = std::move(*name);
  folder.description = text(payload, "description");
  list->push_back(std::move(folder));
  return true;
}

bool addRequest(CollectionState& state, const Json& payload) {
  const auto collectionId = text(payload, "collectionId");
  auto name = text(payload, "name");
  auto request = storedRequest(member(payload, "request"));
  if (!collectionId || !name || !request) return false;
  Collection* collection = findCollectionIn(state, *collectionId);
  if (collection == nullptr) return false;
  Items* list = listFor(*collection, optionalId(payload, "parentFolderId"));
  if (list == nullptr || holdsName(*list, *name)) return false;
  SavedRequest saved;
  // A payload may bring its own request id; a missing or empty one is replaced by a new id.
  saved.id = optionalId(payload, "id").value_or(model::newId());
  saved.name = std::move(*name);
  saved.request = std::move(*request);
  list->push_back(std::move(saved));
  return true;
}

bool updateFolder(CollectionState& state, const Json& payload) {
  const auto collectionId = text(payload, "collectionId");
  const auto folderId = text(payload, "folderId");
  auto name = text(payload, "name");
  if (!collectionId || !folderId || !name) return false;
  Collection* collection = findCollectionIn(state, *collectionId);
  if (collection == nullptr) return false;
  auto found = model::findById(collection->items, *folderId);
  if (!found || !model::isFolder(*found.item)) return false;
  auto& folder = std::get<Folder>(*found.item);
  if (!sameName(folder.name, *name)) {
    for (const TreeItem& sibling : parentList(collection->items, found.path)) {
      // The folder itself is skipped by address. A request among the siblings gives a null pointer
      // here, which differs from the folder's address, so its name is compared as well.
      if (std::get_if<Folder>(&sibling) != &folder && sameName(model::itemName(sibling), *name)) {
        return false;
      }
    }
    folder.name = std::move(*name);
  }
  // As with a collection, leaving out the description clears it.
  folder.description = text(payload, "description");
  return true;
}

std::optional<Commit> updateRequest(const CollectionState& state, const Json& payload) {
  const auto collectionId = text(payload, "collectionId");
  const auto requestId = text(payload, "requestId");
  auto name = text(payload, "name");
  auto request = storedRequest(member(payload, "request"));
  if (!collectionId || !requestId || !name || !request) return std::nullopt;
  const auto at = std::find_if(state.collections.begin(), state.collections.end(),
                               [&](const Collection& c) { return c.id == *collectionId; });
  if (at == state.collections.end()) return std::nullopt;
  auto found = model::findById(at->items, *requestId);
  if (!found || !std::holds_alternative<SavedRequest>(*found.item)) return std::nullopt;
  // The commit gets an index and a path instead of pointers, because the state it receives need
  // not be the object checked here. Both are right only if the collections have not changed since
  // the check.
  const auto index = static_cast<std::size_t>(at - state.collections.begin());
  return Commit([index, path = std::move(found.path), name = std::move(*name),
                 request = std::move(*request)](CollectionState& next) mutable {
    // std::get relies on the check above having found a SavedRequest at this very path.
    auto& saved = std::get<SavedRequest>(*model::itemAtPath(next.collections[index].items, path));
    saved.name = std::move(name);
    saved.request = std::move(request);
  });
}

bool deleteItem(CollectionState& state, const Json& payload) {
  const auto collectionId = text(payload, "collectionId");
  const auto itemId = text(payload, "itemId");
  if (!collectionId || !itemId || *itemId == *collectionId) return false;
  Collection* collection = findCollectionIn(state, *collectionId);
  if (collection == nullptr) return false;
  auto found = model::findById(collection->items, *itemId);
  if (!found) return false;
  // The ids are gathered before the erase, which destroys the node and, for a folder, everything
  // below it.
  const auto gone = idsWithin(*found.item);
  Items& list = parentList(collection->items, found.path);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(found.path.back()));
  dropFavorites(state, gone);
  // A selection inside a deleted folder would point at nothing, like one on the folder itself.
  if (state.activeItemId && contains(gone, *state.activeItemId)) state.activeItemId.reset();
  return true;
}

// JSON null clears the selection and text sets it; other types are refused. The id is not looked
// up in the collections.
std::optional<Commit> setActiveItem(const CollectionState&, const Json& payload) {
  if (!payload.is_null() && !payload.is_string()) return std::nullopt;
  std::optional<std::string> id;
  if (payload.is_string()) id = payload.get<std::string>();
  return Commit(
      [id = std::move(id)](CollectionState& next) mutable { next.activeItemId = std::move(id); });
}

bool moveItem(CollectionState& state, const Json& payload) {
  const auto collectionId = text(payload, "collectionId");
  const auto itemId = text(payload, "itemId");
  if (!collectionId || !itemId) return false;
  Collection* collection = findCollectionIn(state, *collectionId);
  if (collection == nullptr) return false;
  auto found = model::findById(collection->items, *itemId);
  if (!found) return false;
  const auto targetId = optionalId(payload, "targetId");
  if (targetId) {
    if (!model::findById(collection->items, *targetId)) return false;
    // idsWithin includes the node's own id, so this refuses the node itself and everything below
    // it as a target. Such a target would leave the tree together with the node, and the lookup
    // further down would find nothing.
    if (contains(idsWithin(*found.item), *targetId)) return false;
  }

  Items& from = parentList(collection->items, found.path);
  const auto at = from.begin() + static_cast<std::ptrdiff_t>(found.path.back());
  // The node is taken out before it is put back, so its ids stay unique in the tree. From the
  // erase on, `found` no longer describes the tree.
  TreeItem moving = std::move(*at);
  from.erase(at);

  // Without a target the node goes to the end of the root list, whatever position the payload
  // names.
  if (!targetId) {
    collection->items.push_back(std::move(moving));
    return true;
  }
  // Positions moved when the node left its list; look the target up again.
  auto target = model::findById(collection->items, *targetId);
  const auto position = text(payload, "position").value_or("after");
  // A target that is a request cannot hold anything, so "inside" falls through to the code below
  // and places the node after it.
  if (position == "inside") {
    if (auto* folder = std::get_if<Folder>(target.item); folder != nullptr) {
      folder->items.push_back(std::move(moving));
      return true;
    }
  }
  Items& to = parentList(collection->items, target.path);
  // The index counts in the list without the moved node. Moving A after C in [A, B, C] leaves [B,
  // C] with C at 1, so A goes in at 2 and gives [B, C, A]. Moving C before A inserts it at 0.
  const std::size_t index = target.path.back() + (position == "before" ? 0 : 1);
  to.insert(to.begin() + static_cast<std::ptrdiff_t>(index), std::move(moving));
  return true;
}

// A big import is built on the side and moved in: the other collections are never copied.
std::optional<Commit> importCollection(const CollectionState& state, const Json& payload) {
  auto collection = model::parseCollection(payload);
  if (!collection) return std::nullopt;
  // The new id keeps an import apart from a collection already here under the same id, and the
  // name gets a number if it is taken: "API" becomes "API (1)".
  collection->id = model::newId();
  collection->name = uniqueCopyName(collectionNames(state), collection->name);
  return Commit([collection = std::move(collection).value()](CollectionState& next) mutable {
    next.collections.push_back(std::move(collection));
  });
}

bool upsertCollection(CollectionState& state, const Json& payload) {
  auto incoming = model::parseCollection(payload);
  if (!incoming) return false;
  // An unknown id adds the incoming collection as it is, with its own id and name.
  Collection* existing = findCollectionIn(state, incoming->id);
  if (existing == nullptr) {
    state.collections.push_back(std::move(incoming).value());
    return true;
  }
  // Collects the ids from every level, so an incoming top-level item that now sits inside a folder
  // here counts as known. Known items keep their present content: existing [a, b] and incoming [b,
  // c] give [a, b, c].
  const auto known = model::allIds(existing->items);
  const std::unordered_set<std::string> knownIds(known.begin(), known.end());
  for (TreeItem& item : incoming->items) {
    if (knownIds.count(model::itemId(item)) == 0) existing->items.push_back(std::move(item));
  }
  // The existing name is never changed. The incoming description is taken only if the names match
  // or the existing collection has the literal name below.
  if (incoming->description &&
      (sameName(existing->name, incoming->name) || existing->name == "Example Collection")) {
    existing->description = incoming->description;
  }
  return true;
}

// The collection to replace is found by name, not by id, and the new one takes its position in the
// list. The steps up to the assignment only read the state.
bool replaceCollection(CollectionState& state, const Json& payload) {
  const auto existingName = text(payload, "existingName");
  const Json* newCollection = member(payload, "newCollection");
  if (!existingName || newCollection == nullptr) return false;
  auto replacement = model::parseCollection(*newCollection);
  if (!replacement) return false;
  auto it = std::find_if(state.collections.begin(), state.collections.end(),
                         [&](const Collection& c) { return sameName(c.name, *existingName); });
  if (it == state.collections.end()) return false;
  // Copied because the assignment below overwrites the collection that holds the old id.
  const std::string oldId = it->id;
  replacement->id = model::newId();
  *it = std::move(replacement).value();
  // The replacement takes over the selection instead of leaving it on an id that is gone.
  if (state.activeCollectionId == oldId) {
    state.activeCollectionId = it->id;
    // The selected item survives if the replacement has an item with the same id.
    if (state.activeItemId && !model::findById(it->items, *state.activeItemId)) {
      state.activeItemId.reset();
    }
  }
  return true;
}

bool duplicateRequest(CollectionState& state, const Json& payload) {
  const auto collectionId = text(payload, "collectionId");
  const auto requestId = text(payload, "requestId");
  if (!collectionId || !requestId) return false;
  Collection* collection = findCollectionIn(state, *collectionId);
  if (collection == nullptr) return false;
  auto found = model::findById(collection->items, *requestId);
  if (!found) return false;
  const auto* original = std::get_if<SavedRequest>(found.item);
  if (original == nullptr) return false;
  Items& siblings = parentList(collection->items, found.path);
  // A full copy taken before the push: adding to siblings may move its elements and leave
  // `original` dangling.
  SavedRequest copy = *original;
  copy.id = model::newId();
  const auto newName = optionalId(payload, "newName");
  // A name from the payload is used as given; without one, duplicateName finds a free numbered
  // name among all nodes of the list.
  copy.name = newName ? *newName : duplicateName(namesOf(siblings), original->name);
  siblings.push_back(std::move(copy));
  return true;
}

// Works on a copy of the favourites alone, so the collections are not touched. An id already
// listed is removed and any other goes to the end.
std::optional<Commit> toggleFavorite(const CollectionState& state, const Json& payload) {
  if (!payload.is_string()) return std::nullopt;
  const auto id = payload.get<std::string>();
  std::vector<std::string> favorites = state.favorites;
  const auto it = std::find(favorites.begin(), favorites.end(), id);
  if (it != favorites.end()) {
    favorites.erase(it);
  } else {
    favorites.push_back(id);
  }
  return Commit([favorites = std::move(favorites)](CollectionState& next) mutable {
    next.favorites = std::move(favorites);
  });
}

// The two ends of a copy or move between collections, already looked up. The pointers lead into
// state.collections and stay good while no collection is added or removed; source and target may
// be the same collection.
struct CrossMove {
  Collection* source = nullptr;
  Collection* target = nullptr;
  std::string itemId;
  std::optional<std::string> targetFolderId;
};

// Answers nothing if one of the three ids is missing or one of the collections is unknown. The
// item and the target folder are left for the caller to look up.
std::optional<CrossMove> crossMoveOf(CollectionState& state, const Json& payload) {
  const auto sourceId = text(payload, "sourceCollectionId");
  const auto itemId = text(payload, "itemId");
  const auto targetId = text(payload, "targetCollectionId");
  if (!sourceId || !itemId || !targetId) return std::nullopt;
  CrossMove move{findCollectionIn(state, *sourceId), findCollectionIn(state, *targetId), *itemId,
                 optionalId(payload, "targetFolderId")};
  if (move.source == nullptr || move.target == nullptr) return std::nullopt;
  return move;
}

bool copyItemToCollection(CollectionState& state, const Json& payload) {
  auto move = crossMoveOf(state, payload);
  if (!move) return false;
  auto found = model::findById(move->source->items, move->itemId);
  if (!found) return false;
  Items* list = listFor(*move->target, move->targetFolderId);
  if (list == nullptr) return false;
  // The copy gets new ids because the original stays in the state. It is complete before the push,
  // which matters when the target list is the one holding the original and may move its elements.
  TreeItem copy = model::copyWithNewIds(*found.item);
  // Copying "Login" into a list that already has "Login" names the copy "Login (1)".
  model::itemName(copy) = uniqueCopyName(namesOf(*list), model::itemName(copy));
  list->push_back(std::move(copy));
  return true;
}

bool moveItemToCollection(CollectionState& state, const Json& payload) {
  auto move = crossMoveOf(state, payload);
  if (!move) return false;
  auto found = model::findById(move->source->items, move->itemId);
  if (!found) return false;
  // A folder cannot go into itself or into a folder below it, since the target list would leave
  // the tree with it.
  if (move->targetFolderId && contains(idsWithin(*found.item), *move->targetFolderId)) return false;
  const Items* list = listFor(*move->target, move->targetFolderId);
  if (list == nullptr) return false;
  // The node still counts in the target list, so moving it into its own list renames it.
  const std::string name = uniqueCopyName(namesOf(*list), model::itemName(*found.item));

  Items& from = parentList(move->source->items, found.path);
  const auto at = from.begin() + static_cast<std::ptrdiff_t>(found.path.back());
  TreeItem moving = std::move(*at);
  // Erasing shifts the nodes behind it and may move the target folder, so `list` and `found` must
  // not be used from here on.
  from.erase(at);
  model::itemName(moving) = name;
  // The source may be the target: find the list again now that the node has left it.
  listFor(*move->target, move->targetFolderId)->push_back(std::move(moving));
  if (state.activeItemId == move->itemId) state.activeItemId.reset();
  return true;
}

bool applyCollectionsSnapshot(CollectionState& state, const Json& payload) {
  auto collections = collectionList(member(payload, "collections"));
  if (!collections) return false;
  // Only the mode "replace" drops collections that the snapshot lacks. A missing or different mode
  // merges.
  if (text(payload, "mode") == "replace") {
    state.collections = std::move(*collections);
    // The selection is kept if its collection came back in the snapshot; otherwise it goes to the
    // first collection, or to none when the snapshot is empty.
    if (!state.activeCollectionId ||
        findCollectionIn(state, *state.activeCollectionId) == nullptr) {
      state.activeCollectionId = state.collections.empty()
                                     ? std::nullopt
                                     : std::optional<std::string>(state.collections.front().id);
      state.activeItemId.reset();
    }
    return true;
  }
  // Matching is by id. A known collection gets the incoming name, description and items in its old
  // position, an unknown one goes to the end, and one absent from the snapshot stays as it was.
  for (Collection& incoming : *collections) {
    if (Collection* existing = findCollectionIn(state, incoming.id); existing != nullptr) {
      existing->name = std::move(incoming.name);
      existing->description = std::move(incoming.description);
      existing->items = std::move(incoming.items);
    } else {
      state.collections.push_back(std::move(incoming));
    }
  }
  return true;
}

// An empty list, or one with only unknown ids, ends in false because removeCollections removed
// nothing.
bool deleteCollectionsByIds(CollectionState& state, const Json& payload) {
  const auto ids = idList(payload);
  if (!ids) return false;
  return removeCollections(state, *ids);
}

// Only the updated collection is rebuilt; the new items are read before anything changes.
std::optional<Commit> updateCollectionContent(const CollectionState& state, const Json& payload) {
  const auto existingId = text(payload, "existingId");
  const Json* content = member(payload, "newContent");
  if (!existingId || content == nullptr || !content->is_object()) return std::nullopt;
  const auto at = std::find_if(state.collections.begin(), state.collections.end(),
                               [&](const Collection& c) { return c.id == *existingId; });
  if (at == state.collections.end()) return std::nullopt;
  const Json* itemsJson = member(*content, "items");
  if (itemsJson == nullptr || !itemsJson->is_array()) return std::nullopt;
  // Parsed completely before the commit is made, so a single bad node refuses the update and
  // leaves the old items in place.
  Items items;
  for (const Json& item : *itemsJson) {
    auto node = model::parseTreeItem(item);
    if (!node) return std::nullopt;
    items.push_back(std::move(node).value());
  }
  const Json* updateName = member(payload, "updateName");
  // Only a boolean true asks for a rename; text such as "true" does not.
  const bool rename = updateName != nullptr && updateName->is_boolean() && updateName->get<bool>();

  auto description = text(*content, "description");
  std::optional<std::string> name;
  if (auto wanted = text(*content, "name"); rename && wanted && !wanted->empty()) {
    // A taken name does not refuse the action: the items and description are still updated and the
    // old name stays.
    const bool taken = std::any_of(
        state.collections.begin(), state.collections.end(),
        [&](const Collection& other) { return &other != &*at && sameName(other.name, *wanted); });
    if (!taken) name = std::move(wanted);
  }
  // Decided here, while the new items are still at hand, since they are moved into the commit
  // next. It applies only if this collection is the active one and its selected item is missing
  // from the new items.
  const bool dropSelection = state.activeCollectionId == at->id && state.activeItemId &&
                             !model::findById(items, *state.activeItemId);
  const auto index = static_cast<std::size_t>(at - state.collections.begin());
  return Commit([index, items = std::move(items), description = std::move(description),
                 name = std::move(name), dropSelection](CollectionState& next) mutable {
    Collection& collection = next.collections[index];
    collection.items = std::move(items);
    // Content without a description leaves the stored one alone.
    if (description) collection.description = std::move(description);
    if (name) collection.name = std::move(*name);
    if (dropSelection) next.activeItemId.reset();
  });
}

// The actions whose functions prepare a Commit. An action belongs in this table or in the one
// below, depending on which of the two forms its function has.
std::map<std::string, TypedSlice<CollectionState>::Check, std::less<>> checks() {
  return {
      {"collection/setActiveCollection", setActiveCollection},
      {"collection/updateRequest", updateRequest},
      {"collection/setActiveItem", setActiveItem},
      {"collection/toggleFavorite", toggleFavorite},
      {"collection/importCollection", importCollection},
      {"collection/updateCollectionContent", updateCollectionContent},
  };
}

// The change tracker lists these names by hand without the prefix, so an action added or renamed
// here that alters a collection needs the same change there.
std::map<std::string, TypedSlice<CollectionState>::Handler, std::less<>> handlers() {
  return {
      {"collection/addCollection", addCollection},
      {"collection/updateCollection", updateCollection},
      {"collection/deleteCollection", deleteCollection},
      {"collection/addFolder", addFolder},
      {"collection/addRequest", addRequest},
      {"collection/updateFolder", updateFolder},
      {"collection/deleteItem", deleteItem},
      {"collection/moveItem", moveItem},
      {"collection/upsertCollection", upsertCollection},
      {"collection/replaceCollection", replaceCollection},
      {"collection/duplicateRequest", duplicateRequest},
      {"collection/copyItemToCollection", copyItemToCollection},
      {"collection/moveItemToCollection", moveItemToCollection},
      {"collection/applyCollectionsSnapshot", applyCollectionsSnapshot},
      {"collection/deleteCollectionsByIds", deleteCollectionsByIds},
  };
}

Json idOrNull(const std::optional<std::string>& id) {
  // An unset id is written as JSON null, which readId reads back as unset.
  return id ? Json(*id) : Json(nullptr);
}

// An id member of a stored state: text, null or absent; anything else makes the state unusable.
bool readId(const Json& stored, const char* key, std::optional<std::string>& out) {
  const Json* value = member(stored, key);
  // A missing or null member leaves `out` as the caller set it, and still counts as success.
  if (value == nullptr || value->is_null()) return true;
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

}  // namespace

namespace {

// Every member but the collections, in the order the whole form writes them.
void selectionJson(Json& json, const CollectionState& state) {
  json["activeCollectionId"] = idOrNull(state.activeCollectionId);
  json["activeItemId"] = idOrNull(state.activeItemId);
  json["favorites"] = state.favorites;
}

// The actions that change the selection or the favourites and leave every collection as it was.
bool leavesCollectionsAlone(std::string_view type) {
  // Listing an action here that does alter a collection would hide its change from
  // collectionsVersion_. Leaving out one that does not only raises the version without need.
  return type == "collection/setActiveCollection" || type == "collection/setActiveItem" ||
         type == "collection/toggleFavorite";
}

}  // namespace

// restore reads the same four members back, so a change to a key or its form has to be made in
// both.
void to_json(Json& json, const CollectionState& state) {
  json = Json::object();
  json["collections"] = state.collections;
  selectionJson(json, state);
}

// Returns the name itself when it is free, otherwise the first free number. With "API" and "API
// (1)" taken, "API" gives "API (2)". A number already in the name is kept, so "API (1)" gives "API
// (1) (1)".
std::string uniqueCopyName(const std::vector<std::string>& names, const std::string& name) {
  std::unordered_set<std::string> taken;
  for (const std::string& existing : names) taken.insert(foldCase(existing));
  if (taken.count(foldCase(name)) == 0) return name;
  for (std::size_t counter = 1;; ++counter) {
    std::string candidate = name + " (" + std::to_string(counter) + ")";
    if (taken.count(foldCase(candidate)) == 0) return candidate;
  }
}

// Unlike uniqueCopyName, this first strips a number or "Copy" in brackets from the end and always
// adds a number. With "Login" and "Login (1)" in the list, duplicating either one gives "Login
// (2)".
std::string duplicateName(const std::vector<std::string>& siblingNames, const std::string& name) {
  std::string base = name;
  if (!base.empty() && base.back() == ')') {
    const auto open = base.rfind('(');
    if (open != std::string::npos) {
      // The length leaves out everything up to the opening bracket and the closing one. "Login
      // (12)" has 10 characters with the bracket at 6, so 10 - 6 - 2 = 2 characters from position
      // 7 give "12".
      const std::string inner = base.substr(open + 1, base.size() - open - 2);
      const bool number = !inner.empty() && std::all_of(inner.begin(), inner.end(), [](char c) {
        return c >= '0' && c <= '9';
      });
      // Other endings belong to the name: "Login (v2)" and "Login ()" keep theirs and get a number
      // behind it.
      if (number || inner == "Copy") {
        base.erase(open);
        while (!base.empty() && platform::isHttpSpace(base.back())) base.pop_back();
      }
    }
  }
  std::unordered_set<std::string> taken;
  for (const std::string& existing : siblingNames) taken.insert(foldCase(existing));
  for (std::size_t counter = 1;; ++counter) {
    std::string candidate = base + " (" + std::to_string(counter) + ")";
    if (taken.count(foldCase(candidate)) == 0) return candidate;
  }
}

// Searches every level of each tree and answers the first collection that has the item, or null. A
// collection's own id is not matched. The pointer leads into `state` and lasts only until its
// collections change.
const model::Collection* collectionContaining(const CollectionState& state,
                                              std::string_view itemId) {
  for (const Collection& collection : state.collections) {
    if (model::findById(collection.items, itemId)) return &collection;
  }
  return nullptr;
}

CollectionSlice::CollectionSlice() : TypedSlice(CollectionState{}, handlers(), checks()) {}

// Leaves the collections out, so the cost does not grow with their size.
Json CollectionSlice::mirrorJsonWithoutBulk() const {
  Json json = Json::object();
  selectionJson(json, state());
  return json;
}

bool CollectionSlice::apply(const Action& action) {
  // A refused action returns here, so the version moves only for changes that took place.
  if (!TypedSlice::apply(action)) return false;
  if (!leavesCollectionsAlone(action.type)) ++collectionsVersion_;
  return true;
}

bool CollectionSlice::restore(const Json& stored) {
  if (!stored.is_object()) return false;
  // Everything is read into a separate state first. A failure at any later step returns with the
  // present state untouched.
  CollectionState state;
  // A missing member is accepted and leaves its default, here no collections; a member of the
  // wrong type refuses the whole stored state.
  if (const Json* collections = member(stored, "collections"); collections != nullptr) {
    auto list = collectionList(collections);
    if (!list) return false;
    state.collections = std::move(*list);
  }
  if (!readId(stored, "activeCollectionId", state.activeCollectionId)) return false;
  if (!readId(stored, "activeItemId", state.activeItemId)) return false;
  if (const Json* favorites = member(stored, "favorites"); favorites != nullptr) {
    if (!favorites->is_array()) return false;
    for (const Json& id : *favorites) {
      if (!id.is_string()) return false;
      state.favorites.push_back(id.get<std::string>());
    }
  }
  mutableState() = std::move(state);
  // This change does not pass through apply, so the version has to be raised here.
  ++collectionsVersion_;
  return true;
}

}  // namespace vorlent::store
