/*
 * Carries out the collection and environment edits of the page and tells it what to show. A
 * handler checks its arguments against the current slice state, dispatches an action to the store,
 * and replies with a level, a message and often the id concerned. Refusals meant for the user are
 * ordinary replies; a malformed `kind`, `operation` or variable list fails the command instead.
 * State changes go through dispatch, so names and ids needed afterwards are mostly copied first,
 * and a changed tree is looked up again rather than read through older pointers.
 */
#include "bridge/library_commands.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/collection_flows.h"
#include "engine/library_views.h"
#include "model/id.h"
#include "model/tree.h"
#include "platform/text.h"
#include "secrets/names.h"
#include "store/collection_slice.h"
#include "store/environment_slice.h"
#include "store/favorites_slice.h"
#include "store/name_match.h"
#include "store/request_slice.h"

namespace vorlent::bridge {
namespace {

using model::Collection;
using model::TreeItem;

// The `id` key is left out when there is none, so the page can tell a reply without an id from one
// that names something.
Json outcome(std::string_view level, std::string message, std::optional<std::string> id = {}) {
  Json json{{"level", level}, {"message", std::move(message)}};
  if (id) json["id"] = std::move(*id);
  return json;
}

// Nothing for the page to show: a dialog that closes, or one that just stays open.
Json quiet(std::optional<std::string> id = {}) {
  return outcome("info", "", std::move(id));
}

std::string quote(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

std::string trimmed(std::string_view text) {
  return std::string(platform::trim(text));
}

// An id argument that may be null or missing; an empty text counts as none.
std::optional<std::string> idArg(const Args& args, std::string_view key) {
  std::string value = args.text(key);
  if (value.empty()) return std::nullopt;
  return value;
}

std::string countOf(std::size_t count, std::string_view noun) {
  // Every count but one gets a plain "s": 0 gives "0 collections", 1 gives "1 collection", 2 gives
  // "2 collections". A noun with an irregular plural would not fit.
  std::string text = std::to_string(count) + " " + std::string(noun);
  if (count != 1) text += "s";
  return text;
}

// The pointer aims into the slice's own state, so look the collection up again after a dispatch
// that changes collections. Null means no collection has this id.
const Collection* findCollection(const store::CollectionState& state, std::string_view id) {
  for (const Collection& collection : state.collections) {
    if (collection.id == id) return &collection;
  }
  return nullptr;
}

// Uses the store's own name comparison, as the other clash checks here do, so two names count as
// equal by the same rule everywhere.
bool nameTaken(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [name](const std::string& other) { return store::sameName(other, name); });
}

// The list a node sits in: the collection's root items or its folder's items.
const std::vector<TreeItem>& siblingsAt(const Collection& collection,
                                        const model::IndexPath& path) {
  // A path with one index points at a root item. For a longer one the last index is dropped: [2,
  // 0, 3] becomes [2, 0], the folder whose list holds the node at 3. The path must come from a
  // lookup in this same collection, because the parent is read as a folder straight away.
  if (path.size() <= 1) return collection.items;
  const model::IndexPath parent(path.begin(), path.end() - 1);
  return std::get<model::Folder>(*model::itemAtPath(collection.items, parent)).items;
}

// The other nodes of the list a node sits in have this name (letter case ignored).
bool siblingHasName(const Collection& collection, const model::Found<const TreeItem>& found,
                    std::string_view name) {
  for (const TreeItem& sibling : siblingsAt(collection, found.path)) {
    // The node itself is skipped by address, not by name, so changing just the letter case of its
    // own name is no clash. This needs `found` to point into this very collection, not into a
    // copy. Folders and requests are compared alike.
    if (&sibling != found.item && store::sameName(model::itemName(sibling), name)) return true;
  }
  return false;
}

// Null covers two cases: no node has this id, or the node is a request, for which std::get_if
// gives null.
const model::Folder* findFolder(const Collection& collection, std::string_view id) {
  auto found = model::findById(collection.items, id);
  return found ? std::get_if<model::Folder>(found.item) : nullptr;
}

// The counterpart of findFolder: the id of a folder gives null here, just as an unknown id does.
const model::SavedRequest* findRequest(const Collection& collection, std::string_view id) {
  auto found = model::findById(collection.items, id);
  return found ? std::get_if<model::SavedRequest>(found.item) : nullptr;
}

std::optional<std::string> nullableText(const Args& args, std::string_view key) {
  // Missing, null and non-text all mean that nothing was given, while an empty text is a given
  // value. That is the difference from idArg, and it lets an edit clear a description.
  if (!args.has(key) || !args.json(key).is_string()) return std::nullopt;
  return args.text(key);
}

// A value the secret store keeps rather than the record: one of a secret-named variable. A
// reference such as {{api_token}} is no secret itself: it stays readable in the record so the
// panel can say the value is still to be set.
bool isSecretValue(std::string_view name, std::string_view value) {
  return secrets::isSecretVariableName(name) && !engine::isPlaceholderValue(value);
}

// Declared as Any because the page may send null in place of a text. With `optional` set the
// argument may also be left out.
const ArgSpec kNullableId(std::string key, bool optional = false) {
  return ArgSpec{std::move(key), ArgType::Any, optional};
}

}  // namespace

void LibraryCommands::registerCommands(CommandTable& table) {
  registerCollectionCommands(table);
  registerEnvironmentCommands(table);
}

void LibraryCommands::registerCollectionCommands(CommandTable& table) {
  // Fetches the state anew on each call, so a handler that calls it again after a dispatch sees
  // the result. The handlers copy this lambda and with it `this`, so the object must live as long
  // as they can be called.
  const auto collections = [this]() -> const store::CollectionState& {
    return store_.get<store::CollectionSlice>().state();
  };

  table.add("collection_create", {{"name", ArgType::Text}, {"description", ArgType::Text}},
            [this, collections](const Args& args) -> Result<Json> {
              // The trimmed name is the one compared, stored and quoted: " Orders " is created as
              // "Orders" and clashes with an existing "Orders".
              const std::string name = trimmed(args.text("name"));
              if (name.empty()) return outcome("warning", "Please enter a collection name");
              for (const Collection& existing : collections().collections) {
                if (store::sameName(existing.name, name)) {
                  return outcome("error",
                                 "A collection with the name " + quote(name) + " already exists");
                }
              }
              const Status added = store_.dispatch(
                  store::Action("collection/addCollection",
                                Json{{"name", name}, {"description", args.text("description")}}));
              if (!added) return outcome("error", "Failed to create collection");
              // The action carries no id, so the new one is read from the active collection after
              // the dispatch. This relies on the add making the new collection the active one.
              return outcome("success", "Collection " + quote(name) + " created successfully",
                             collections().activeCollectionId);
            });

  table.add(
      "collection_add_item",
      {{"collectionId", ArgType::Text}, kNullableId("parentFolderId"), {"kind", ArgType::Text}},
      [this, collections](const Args& args) -> Result<Json> {
        const std::string kind = args.text("kind");
        // An unknown kind is a mistake of the caller, not of the user, so it fails the command
        // before any state is read.
        if (kind != "folder" && kind != "request") {
          return Result<Json>::failure(
              "invalid args `kind` for command `collection_add_item`: \"folder\" or "
              "\"request\"");
        }
        const auto collectionId = idArg(args, "collectionId");
        if (!collectionId) return outcome("error", "Please select a collection first");
        const Collection* collection = findCollection(collections(), *collectionId);
        if (collection == nullptr) return outcome("error", "Collection not found");
        const auto parentId = idArg(args, "parentFolderId");
        // Points at the list that will receive the item: the root items, or the parent folder's.
        // The default name is numbered against this list alone, so a "New Folder" elsewhere in the
        // collection does not count.
        const std::vector<TreeItem>* siblings = &collection->items;
        if (parentId) {
          const model::Folder* parent = findFolder(*collection, *parentId);
          if (parent == nullptr) return outcome("error", "Parent folder not found");
          siblings = &parent->items;
        }
        const bool folder = kind == "folder";
        const std::string name = engine::numberedNewName(folder ? "New Folder" : "New Request",
                                                         engine::namesOf(*siblings));
        Json payload{{"collectionId", *collectionId},
                     {"parentFolderId", parentId ? Json(*parentId) : Json(nullptr)},
                     {"name", name}};
        std::optional<std::string> id;
        if (folder) {
          payload["description"] = "";
        } else {
          // The id of a request is chosen here and sent along, so it is known without a search. A
          // folder's payload has no id, which is why the folder has to be found after the
          // dispatch.
          id = model::newId();
          payload["request"] = Json(model::RequestSpec{});
          payload["id"] = *id;
        }
        const Status added = store_.dispatch(store::Action(
            folder ? "collection/addFolder" : "collection/addRequest", std::move(payload)));
        if (!added) return outcome("error", "Failed to add item");
        if (folder) {
          // The store names the folder's id; it is the one node of that name in the list.
          const Collection* after = findCollection(collections(), *collectionId);
          // `collection` and `siblings` were taken before the dispatch, so the receiving list is
          // looked up again by id.
          const auto& list = parentId ? findFolder(*after, *parentId)->items : after->items;
          for (const TreeItem& item : list) {
            if (model::itemName(item) == name) id = model::itemId(item);
          }
        }
        return outcome("success",
                       (folder ? "Folder " : "Request ") + quote(name) + " created successfully",
                       id);
      });

  table.add(
      "collection_edit",
      {{"kind", ArgType::Text},
       {"collectionId", ArgType::Text},
       kNullableId("nodeId", true),
       {"name", ArgType::Text},
       kNullableId("description", true)},
      [this, collections](const Args& args) -> Result<Json> {
        const std::string kind = args.text("kind");
        const std::string name = trimmed(args.text("name"));
        if (name.empty()) return outcome("error", "Name cannot be empty");
        // May be null here. Each branch tests it for itself because the message differs: a missing
        // collection reads "Collection not found" for a folder, but "Request not found" for a
        // request.
        const Collection* collection = findCollection(collections(), args.text("collectionId"));
        const auto description = nullableText(args, "description");
        if (kind == "collection") {
          if (collection == nullptr) return outcome("error", "Collection not found");
          for (const Collection& other : collections().collections) {
            // The collection being edited is skipped, so renaming "orders" to "Orders" is allowed
            // while a second collection of that name is refused.
            if (&other != collection && store::sameName(other.name, name)) {
              return outcome("error",
                             "A collection with the name " + quote(name) + " already exists");
            }
          }
          Json payload{{"id", collection->id}, {"name", name}};
          // A description that was not given falls back to the stored one, and the key is left out
          // if neither exists. An empty text counts as given: with "old" stored, null sends "old"
          // again and "" replaces it.
          if (const auto kept = description ? description : collection->description) {
            payload["description"] = *kept;
          }
          if (!store_.dispatch(store::Action("collection/updateCollection", std::move(payload)))) {
            return outcome("error", "Failed to update collection");
          }
          // The id comes from the arguments because `collection` was looked up before the update.
          return outcome("success", "Collection " + quote(name) + " updated successfully",
                         args.text("collectionId"));
        }
        const std::string nodeId = args.text("nodeId");
        if (kind == "folder") {
          if (collection == nullptr) return outcome("error", "Collection not found");
          auto found = model::findById(collection->items, nodeId);
          // The id of a request gives null here, so it is reported as a missing folder and not
          // renamed by the wrong action.
          const auto* folder = found ? std::get_if<model::Folder>(found.item) : nullptr;
          if (folder == nullptr) return outcome("error", "Folder not found");
          if (siblingHasName(*collection, found, name)) {
            return outcome(
                "error", "A folder with the name " + quote(name) + " already exists at this level");
          }
          Json payload{{"collectionId", collection->id}, {"folderId", nodeId}, {"name", name}};
          // Follows the same rule as for a collection: an omitted description is sent again as
          // stored, an empty one clears it.
          if (const auto kept = description ? description : folder->description) {
            payload["description"] = *kept;
          }
          if (!store_.dispatch(store::Action("collection/updateFolder", std::move(payload)))) {
            return outcome("error", "Failed to update folder");
          }
          return outcome("success", "Folder " + quote(name) + " updated successfully", nodeId);
        }
        // The collection and folder branches have returned by now, so whatever passes this test is
        // a request. Such a kind is reported after the name check, so an empty name is answered
        // first.
        if (kind != "request") {
          return Result<Json>::failure(
              "invalid args `kind` for command `collection_edit`: \"collection\", \"folder\" or "
              "\"request\"");
        }
        if (collection == nullptr) return outcome("error", "Request not found");
        auto found = model::findById(collection->items, nodeId);
        const auto* request = found ? std::get_if<model::SavedRequest>(found.item) : nullptr;
        if (request == nullptr) return outcome("error", "Request not found");
        if (siblingHasName(*collection, found, name)) {
          return outcome(
              "error", "A request with the name " + quote(name) + " already exists at this level");
        }
        // The update action takes a whole request, so the stored one is sent back as it is beside
        // the new name. A rename therefore does not save what is being changed in the editor.
        const Json unchanged(request->request);
        if (!store_.dispatch(
                store::Action("collection/updateRequest", Json{{"collectionId", collection->id},
                                                               {"requestId", nodeId},
                                                               {"name", name},
                                                               {"request", unchanged}}))) {
          return outcome("error", "Failed to update request");
        }
        // A bookmark keeps its own name and is tied to the saved request by `sourceRequestId`, so
        // a rename has to be passed on to it. The action is sent when such a bookmark exists, and
        // its result is ignored because the rename itself has already succeeded.
        const auto& bookmarks = store_.get<store::FavoritesSlice>().state().savedRequests;
        if (std::any_of(bookmarks.begin(), bookmarks.end(),
                        [&](const auto& bookmark) { return bookmark.sourceRequestId == nodeId; })) {
          (void)store_.dispatch(store::Action("favorites/syncSavedRequestName",
                                              Json{{"sourceRequestId", nodeId}, {"name", name}}));
        }
        return outcome("success", "Request " + quote(name) + " renamed successfully", nodeId);
      });

  table.add(
      "collection_duplicate_request",
      {{"collectionId", ArgType::Text}, {"requestId", ArgType::Text}},
      [this, collections](const Args& args) -> Result<Json> {
        const Collection* collection = findCollection(collections(), args.text("collectionId"));
        if (collection == nullptr) return outcome("error", "Collection not found");
        if (findRequest(*collection, args.text("requestId")) == nullptr) {
          return outcome("error", "Request not found");
        }
        // The action does not hand back the id of the copy, so the ids from before are kept for
        // comparison. With a and b before, and a, c and b after, c is the copy.
        const auto before = model::allIds(collection->items);
        if (!store_.dispatch(store::Action(
                "collection/duplicateRequest",
                Json{{"collectionId", collection->id}, {"requestId", args.text("requestId")}}))) {
          return outcome("error", "Failed to duplicate request");
        }
        std::optional<std::string> copyId;
        // The tree is fetched anew, since the copy cannot be found through the pointer taken
        // before the dispatch.
        const Collection* after = findCollection(collections(), args.text("collectionId"));
        for (const auto* node : model::requestsIn(after->items)) {
          if (std::find(before.begin(), before.end(), node->id) == before.end()) {
            copyId = node->id;
          }
        }
        return outcome("success", "Request duplicated successfully", copyId);
      });

  table.add("collection_delete", {{"collectionId", ArgType::Text}, kNullableId("nodeId", true)},
            [this, collections](const Args& args) -> Result<Json> {
              const auto collectionId = idArg(args, "collectionId");
              const auto nodeId = idArg(args, "nodeId");
              // Without a node id the whole collection goes; with one, just that item. idArg
              // counts an empty text as none, so a caller that means an item must send its id.
              if (!nodeId) {
                const Collection* collection =
                    collectionId ? findCollection(collections(), *collectionId) : nullptr;
                if (collection == nullptr) return outcome("error", "Failed to delete collection");
                // Copied because the collection is gone once the action has run, while the message
                // still names it.
                const std::string name = collection->name;
                if (!store_.dispatch(store::Action("collection/deleteCollection", *collectionId))) {
                  return outcome("error", "Failed to delete collection");
                }
                return outcome("success", "Collection " + quote(name) + " deleted successfully",
                               *collectionId);
              }
              if (!collectionId) return outcome("error", "Please select a collection first");
              const Collection* collection = findCollection(collections(), *collectionId);
              if (collection == nullptr) return outcome("error", "Cannot find active collection");
              auto found = model::findById(collection->items, *nodeId);
              if (!found) return outcome("error", "Cannot find item to delete");
              // Kind and name are both read before the dispatch, for the item cannot be asked
              // afterwards.
              const std::string word = model::isFolder(*found.item) ? "folder" : "request";
              const std::string name = model::itemName(*found.item);
              if (!store_.dispatch(
                      store::Action("collection/deleteItem",
                                    Json{{"collectionId", *collectionId}, {"itemId", *nodeId}}))) {
                return outcome("error", "Failed to delete " + word);
              }
              return outcome("success", word + " " + quote(name) + " deleted successfully",
                             *nodeId);
            });

  table.add(
      "collection_delete_many", {{"ids", ArgType::TextList}},
      [this, collections](const Args& args) -> Result<Json> {
        // Ids that no longer exist are dropped first, so the reply counts what was there to
        // delete: two ids, one of them unknown, give "1 collection deleted".
        std::vector<std::string> ids;
        for (const auto& id : args.textList("ids")) {
          if (findCollection(collections(), id) != nullptr) ids.push_back(id);
        }
        // With no id left nothing is dispatched, and the reply is still a success: "0 collections
        // deleted".
        if (!ids.empty()) {
          (void)store_.dispatch(store::Action("collection/deleteCollectionsByIds", Json(ids)));
        }
        return outcome("success", countOf(ids.size(), "collection") + " deleted");
      });

  table.add("collection_move_copy",
            {{"operation", ArgType::Text},
             {"fromCollectionId", ArgType::Text},
             {"nodeId", ArgType::Text},
             kNullableId("toCollectionId"),
             kNullableId("toFolderId", true)},
            [this, collections](const Args& args) -> Result<Json> {
              const bool copy = args.text("operation") == "copy";
              // Past this test, `copy` being false can mean nothing but a move, which the action
              // and the messages below rely on.
              if (!copy && args.text("operation") != "move") {
                return Result<Json>::failure(
                    "invalid args `operation` for command `collection_move_copy`: \"move\" or "
                    "\"copy\"");
              }
              const auto target = idArg(args, "toCollectionId");
              if (!target) return outcome("warning", "Please select a target collection");
              // One text serves a missing source, a missing item and a refused action. The target
              // collection and folder are not looked up here; the result of the dispatch decides
              // about them.
              const std::string failed =
                  std::string("Failed to ") + (copy ? "copy" : "move") + " item. Please try again.";
              const Collection* source =
                  findCollection(collections(), args.text("fromCollectionId"));
              if (source == nullptr) return outcome("error", failed);
              auto found = model::findById(source->items, args.text("nodeId"));
              if (!found) return outcome("error", failed);
              // Read before the dispatch, because a move takes the item out of the tree that
              // `found` points into.
              const std::string name = model::itemName(*found.item);
              const auto folder = idArg(args, "toFolderId");
              const Status done = store_.dispatch(store::Action(
                  copy ? "collection/copyItemToCollection" : "collection/moveItemToCollection",
                  Json{{"sourceCollectionId", source->id},
                       {"itemId", args.text("nodeId")},
                       {"targetCollectionId", *target},
                       {"targetFolderId", folder ? Json(*folder) : Json(nullptr)}}));
              if (!done) return outcome("error", failed);
              return outcome("success",
                             quote(name) + (copy ? " copied successfully" : " moved successfully"));
            });

  table.add("collection_toggle_star",
            {{"kind", ArgType::Text}, {"collectionId", ArgType::Text}, kNullableId("nodeId", true)},
            [this, collections](const Args& args) -> Result<Json> {
              const std::string kind = args.text("kind");
              const std::string collectionId = args.text("collectionId");
              const Collection* collection = findCollection(collections(), collectionId);
              if (collection == nullptr) return outcome("error", "Collection not found");
              // Collections and folders are starred by id in a list of the collection state.
              // Requests are starred through bookmarks in the favorites slice, which is why they
              // take a separate path further down.
              const auto starredBy = [&](const std::string& id) {
                const auto& favorites = collections().favorites;
                return std::find(favorites.begin(), favorites.end(), id) != favorites.end();
              };
              const auto toggled = [](bool on, std::string id) {
                return outcome("success", on ? "Added to Favorites" : "Removed from Favorites",
                               std::move(id));
              };
              if (kind == "collection" || kind == "folder") {
                // For a collection its own id is toggled and `nodeId` is not read; a folder must
                // first be found in this collection.
                const std::string id = kind == "collection" ? collectionId : args.text("nodeId");
                if (kind == "folder" && findFolder(*collection, id) == nullptr) {
                  return outcome("error", "Folder not found");
                }
                (void)store_.dispatch(store::Action("collection/toggleFavorite", id));
                // Asked after the toggle, so the message tells what the store now holds, not what
                // was expected.
                return toggled(starredBy(id), id);
              }
              // Any kind other than "collection" and "folder" arrives here, and the node must be a
              // saved request of this collection.
              const model::SavedRequest* node = findRequest(*collection, args.text("nodeId"));
              if (node == nullptr) return outcome("error", "Request not found");
              const auto& bookmarks = store_.get<store::FavoritesSlice>().state().savedRequests;
              // A bookmark can exist without being starred, so an existing one is toggled and no
              // second one is saved. Without a bookmark, one is made already starred, with the
              // `sourceRequestId` by which a later rename finds it.
              if (const auto* bookmark = engine::bookmarkFor(*node, bookmarks)) {
                // Worked out before the dispatch, while the bookmark still shows its old value.
                const bool on = !bookmark->isFavorite;
                (void)store_.dispatch(store::Action("favorites/toggleFavorite", bookmark->id));
                return toggled(on, node->id);
              }
              (void)store_.dispatch(
                  store::Action("favorites/saveRequest", Json{{"name", node->name},
                                                              {"request", Json(node->request)},
                                                              {"isFavorite", true},
                                                              {"tags", Json::array()},
                                                              {"sourceRequestId", node->id}}));
              return toggled(true, node->id);
            });

  table.add("request_save_to_collection",
            {{"name", ArgType::Text},
             kNullableId("collectionId"),
             kNullableId("folderId", true),
             {"newCollectionName", ArgType::Text, true}},
            [this, collections](const Args& args) -> Result<Json> {
              // What gets saved is the request in the editor, read from the request slice; the
              // arguments give just its name and its place.
              const model::RequestSpec& editing = store_.get<store::RequestSlice>().state();
              if (platform::trim(editing.url).empty()) {
                return outcome("error", "Cannot save a request without a URL");
              }
              // Both forms are kept: the trimmed name is checked and stored, and the closing
              // message quotes the text as typed.
              const std::string typedName = args.text("name");
              const std::string name = trimmed(typedName);
              if (name.empty()) return outcome("warning", "Please enter a request name");
              std::string collectionId;
              // Where collections exist, one of them must be chosen. Where there are none,
              // `collectionId` is not read and a collection is made on the spot.
              if (!collections().collections.empty()) {
                const auto chosen = idArg(args, "collectionId");
                if (!chosen || findCollection(collections(), *chosen) == nullptr) {
                  return outcome("warning", "Please select a collection");
                }
                collectionId = *chosen;
              } else {
                // A blank name falls back to "My Collection", so a first request can be saved
                // without naming a collection.
                std::string newName = trimmed(args.text("newCollectionName"));
                if (newName.empty()) newName = "My Collection";
                (void)store_.dispatch(store::Action("collection/addCollection",
                                                    Json{{"name", newName}, {"description", ""}}));
                // The result of the add is judged by whether the collection is now there. The list
                // was empty before, so a match by name can only be the one just made.
                const auto& all = collections().collections;
                const auto made = std::find_if(
                    all.begin(), all.end(), [&](const Collection& c) { return c.name == newName; });
                if (made == all.end()) return outcome("error", "Failed to create collection");
                collectionId = made->id;
              }
              // Looked up after the possible creation, so old and new collections are handled
              // alike from here on.
              const Collection* collection = findCollection(collections(), collectionId);
              std::optional<std::string> folderId;
              const std::vector<TreeItem>* destination = &collection->items;
              if (const auto chosenFolder = idArg(args, "folderId")) {
                // A folder that is not in this collection is no error: `folderId` stays unset and
                // the request goes to the collection's top level.
                if (const model::Folder* folder = findFolder(*collection, *chosenFolder)) {
                  folderId = chosenFolder;
                  destination = &folder->items;
                }
              }
              // Checked against the receiving list alone, so the same name may exist in another
              // folder of the collection.
              if (nameTaken(engine::namesOf(*destination), name)) {
                return outcome("error", "A request named " + quote(name) +
                                            " already exists in this location. Please choose a "
                                            "different name.");
              }
              const std::string collectionName = collection->name;
              model::RequestSpec request = editing;
              // The stored copy carries no link to a saved request. The editor's own state is
              // untouched by this; it gets a new link to the saved request after the add.
              request.sourceInfo.reset();
              // Chosen here because the editor's link, the active item and the reply all need the
              // id of the new request.
              const std::string id = model::newId();
              // The follow-up actions, which tie the editor to the new request and make it and its
              // collection active, run after this has succeeded. A failed save so leaves the
              // editor linked as it was.
              if (!store_.dispatch(store::Action(
                      "collection/addRequest",
                      Json{{"collectionId", collectionId},
                           {"parentFolderId", folderId ? Json(*folderId) : Json(nullptr)},
                           {"name", name},
                           {"request", Json(request)},
                           {"id", id}}))) {
                return outcome("error", "Failed to save request. Please try again.");
              }
              (void)store_.dispatch(store::Action(
                  "request/setSourceInfo",
                  Json{{"collectionId", collectionId}, {"requestId", id}, {"requestName", name}}));
              (void)store_.dispatch(store::Action("collection/setActiveCollection", collectionId));
              (void)store_.dispatch(store::Action("collection/setActiveItem", id));
              return outcome("success",
                             "Request " + quote(typedName) + " saved to " + quote(collectionName),
                             id);
            });
}

void LibraryCommands::registerEnvironmentCommands(CommandTable& table) {
  const auto environments = [this]() -> const store::EnvironmentState& {
    return store_.get<store::EnvironmentSlice>().state();
  };
  // `selfId` keeps an environment from clashing with its own name when it is saved again. A caller
  // without an environment yet passes an empty id.
  const auto takenByOther = [environments](std::string_view name, std::string_view selfId) {
    const auto& all = environments().environments;
    return std::any_of(all.begin(), all.end(), [&](const model::Environment& other) {
      return other.id != selfId && store::sameName(other.name, name);
    });
  };
  const auto duplicate = [](std::string_view name) {
    return outcome("error", "An environment with the name " + quote(name) + " already exists");
  };

  table.add("environment_create", {{"name", ArgType::Text}, {"variables", ArgType::Any}},
            [this, takenByOther, duplicate](const Args& args) -> Result<Json> {
              const std::string name = trimmed(args.text("name"));
              if (name.empty()) return outcome("warning", "Please enter an environment name");
              if (takenByOther(name, {})) return duplicate(name);
              const Json& rows = args.json("variables");
              // A value that is no list is a mistake of the caller and fails the command, whereas
              // unusable rows within a list are skipped one by one.
              if (!rows.is_array()) {
                return Result<Json>::failure(
                    "invalid args `variables` for command `environment_create`: a list");
              }
              std::vector<model::Variables::Entry> entries;
              for (const Json& row : rows) {
                // For a row that is no object, `row.end()` stands in for a missing name, so the
                // next test skips rows that are no objects, have no name, or have one that is not
                // text.
                const auto variable = row.is_object() ? row.find("name") : row.end();
                if (variable == row.end() || !variable->is_string()) continue;
                const std::string key = variable->get<std::string>();
                // Trimming serves just this test for blank names; the key goes in as it was typed.
                if (platform::trim(key).empty()) continue;
                const auto value = row.find("value");
                // A missing or non-text value becomes an empty text, so a row with nothing but the
                // name "HOST" still gives a variable.
                entries.emplace_back(key, value != row.end() && value->is_string()
                                              ? value->get<std::string>()
                                              : std::string());
              }
              model::Variables variables(std::move(entries));
              // One secret value turns the whole set into typed variables; without one the values
              // stay plain texts. The loop above added strings alone, so reading each value as a
              // string holds here.
              if (std::any_of(variables.begin(), variables.end(), [](const auto& entry) {
                    return isSecretValue(entry.first, std::get<std::string>(entry.second));
                  })) {
                // Typed, so the store keeps the secret values out of the record.
                std::vector<model::Variables::Entry> typed;
                for (const auto& [key, value] : variables) {
                  const std::string& text = std::get<std::string>(value);
                  // Each variable is judged for itself: a secret-named one with a real value
                  // becomes "secret", while the same name holding {{api_token}} becomes "config",
                  // like an ordinary variable.
                  typed.emplace_back(
                      key, model::TypedVariable{
                               text, isSecretValue(key, text) ? "secret" : "config", "user", {}});
                }
                variables = model::Variables(std::move(typed));
              }
              // Sent with the action, so the reply can name the new environment without searching
              // for it.
              const std::string id = model::newId();
              if (!store_.dispatch(store::Action(
                      "environment/addEnvironment",
                      Json{{"id", id}, {"name", name}, {"variables", Json(variables)}}))) {
                return outcome("error", "Failed to create environment");
              }
              return outcome("success", "Environment " + quote(name) + " created successfully", id);
            });

  table.add(
      "environment_save",
      {kNullableId("environmentId"), {"name", ArgType::Text}, {"activate", ArgType::Boolean}},
      [this, environments, takenByOther, duplicate](const Args& args) -> Result<Json> {
        const std::string name = trimmed(args.text("name"));
        // A blank name ends the command with no message, no id and no change, even when `activate`
        // is set.
        if (name.empty()) return quiet();
        const auto environmentId = idArg(args, "environmentId");
        // The environment's own id is left out of the comparison, so saving it under its present
        // name is no clash.
        if (takenByOther(name, environmentId.value_or(""))) return duplicate(name);
        std::string id;
        if (environmentId) {
          const model::Environment* existing =
              store::findEnvironment(environments(), *environmentId);
          if (existing == nullptr) return outcome("error", "Environment not found");
          // Copied, since the rename below replaces the record that `existing` points to and the
          // id is still needed for activating and replying.
          id = existing->id;
          // An unchanged name sends no update, so the command can also serve just to activate an
          // environment. The comparison is exact: a change of letter case counts as a rename.
          if (existing->name != name) {
            // The update action takes a whole record, so the name is changed on a copy and
            // everything else goes along with it.
            model::Environment renamed = *existing;
            renamed.name = name;
            if (!store_.dispatch(store::Action("environment/updateEnvironment", Json(renamed)))) {
              return outcome("error", "Failed to save environment");
            }
          }
        } else {
          // The panel's own environments are named by the time they were made.
          id = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count());
          // Two environments made within the same millisecond would share an id, so a taken one is
          // replaced by a generated id.
          if (store::findEnvironment(environments(), id) != nullptr) id = model::newId();
          if (!store_.dispatch(
                  store::Action("environment/addEnvironment",
                                Json{{"id", id}, {"name", name}, {"variables", Json::object()}}))) {
            return outcome("error", "Failed to save environment");
          }
        }
        // Reached by new and existing environments alike, once the save has gone through. The
        // result is ignored, so the reply still reports the saved id.
        if (args.boolean("activate")) {
          (void)store_.dispatch(store::Action("environment/setActiveEnvironment", id));
        }
        return quiet(id);
      });

  table.add(
      "environment_set_variable",
      {{"environmentId", ArgType::Text},
       kNullableId("oldName"),
       {"name", ArgType::Text},
       {"value", ArgType::Text}},
      [this, environments](const Args& args) -> Result<Json> {
        const model::Environment* environment =
            store::findEnvironment(environments(), args.text("environmentId"));
        const std::string name = args.text("name");
        const std::string value = args.text("value");
        // An unknown environment, an empty name or an empty value changes nothing and shows no
        // message. Emptying a value is therefore not a way to store an empty one.
        if (environment == nullptr || name.empty() || value.empty()) return quiet();
        const auto oldName = idArg(args, "oldName");
        const model::VariableValue* before =
            oldName ? environment->variables.find(*oldName) : nullptr;
        // Stays null for a new variable, for an old name the environment does not have, and for
        // one held as plain text.
        const auto* typedBefore =
            before != nullptr ? std::get_if<model::TypedVariable>(before) : nullptr;
        // A value is secret by its new name, or because the variable was secret already. Renaming
        // a secret to an ordinary name so keeps it secret, while replacing its value with
        // {{api_token}} ends that under either rule.
        const bool secret =
            isSecretValue(name, value) || (typedBefore != nullptr && typedBefore->isSecret() &&
                                           !engine::isPlaceholderValue(value));
        Json payload{{"environmentId", environment->id}, {"value", value}};
        // An edit may rename as well, so it sends both names even when they are equal; a new
        // variable has a single key. The action chosen below must match the keys set here.
        if (oldName) {
          payload["oldKey"] = *oldName;
          payload["newKey"] = name;
        } else {
          payload["key"] = name;
        }
        // A secret needs the typed form, and an environment whose variables are typed gets it for
        // ordinary values too, so that its variables stay of one form.
        const bool typed = secret || model::isTyped(environment->variables);
        if (typed) {
          payload["type"] = secret ? "secret" : "config";
          // An edit keeps the source recorded with the typed variable; a new one, or one without a
          // source, gets "user".
          payload["source"] = typedBefore != nullptr && typedBefore->source ? *typedBefore->source
                                                                            : std::string("user");
        }
        // Two choices give four actions: `oldName` decides between update and add, `typed` between
        // the typed and the plain form. A secret without an old name goes to
        // "environment/addTypedVariable", a plain edit to "environment/updateVariable".
        std::string action = oldName ? "environment/updateVariable" : "environment/addVariable";
        if (typed) {
          action = oldName ? "environment/updateTypedVariable" : "environment/addTypedVariable";
        }
        if (!store_.dispatch(store::Action(action, std::move(payload)))) {
          return outcome("error", "Failed to save variable");
        }
        return quiet(environment->id);
      });

  table.add(
      "environment_delete_many", {{"ids", ArgType::TextList}},
      [this, environments](const Args& args) -> Result<Json> {
        // Unknown ids are dropped as for collections, so the count in the reply covers
        // environments that were there.
        std::vector<std::string> ids;
        for (const auto& id : args.textList("ids")) {
          if (store::findEnvironment(environments(), id) != nullptr) ids.push_back(id);
        }
        // An empty list sends no action and still answers with success, as "0 environments
        // deleted".
        if (!ids.empty()) {
          (void)store_.dispatch(store::Action("environment/deleteEnvironmentsByIds", Json(ids)));
        }
        return outcome("success", countOf(ids.size(), "environment") + " deleted");
      });
}

}  // namespace vorlent::bridge
