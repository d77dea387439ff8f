/*
 * Converts collection trees to and from JSON, one writer and one reader per node type. Writing
 * recurses: a folder's or collection's `items` go through the TreeItem overload, which passes each
 * node to the writer of its concrete type, whose own items come back the same way. Reading goes
 * through the `json_io::read` overloads, which share one Reader and report failure by returning
 * false. The `from_json` hooks and the `parse` functions at the end are two entries to those same
 * readers.
 */
#include "model/collection.h"

#include "model/json_io.h"

namespace vorlent::model {

using json_io::writeExtra;

void to_json(ordered_json& json, const SavedRequest& request) {
  json = ordered_json::object();
  json["id"] = request.id;
  json["name"] = request.name;
  json["request"] = request.request;
  writeExtra(json, request.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, SavedRequest& out) {
  ObjectReader object(reader, json);
  object.required("id", out.id);
  object.required("name", out.name);
  object.required("request", out.request);
  return object.finish(out.extra);
}

void to_json(ordered_json& json, const Folder& folder) {
  json = ordered_json::object();
  json["id"] = folder.id;
  json["name"] = folder.name;
  // An unset description leaves the key out instead of writing null; an empty but set one is still
  // written.
  if (folder.description) json["description"] = *folder.description;
  json["items"] = folder.items;
  writeExtra(json, folder.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, Folder& out) {
  ObjectReader object(reader, json);
  // Unlike a saved request, whose `id` is required, a folder may come without one.
  object.idOrNew(out.id);
  object.required("name", out.name);
  object.optional("description", out.description);
  object.required("items", out.items);
  return object.finish(out.extra);
}

void to_json(ordered_json& json, const TreeItem& item) {
  std::visit([&json](const auto& node) { to_json(json, node); }, item);
}

bool json_io::read(Reader& reader, const ordered_json& json, TreeItem& out) {
  if (!json.is_object()) return reader.expected("a folder or a saved request", json);
  const auto items = json.find("items");
  // The list test comes first, so `{"items": [], "request": {}}` reads as a folder. With `"items":
  // null` the test fails and the same object is tried as a saved request.
  if (items != json.end() && items->is_array()) {
    Folder folder;
    if (!read(reader, json, folder)) return false;
    // Assigned only after the whole subtree has been read, so a failed read leaves `out` as it
    // was.
    out = std::move(folder);
    return true;
  }
  if (json.contains("request")) {
    SavedRequest request;
    if (!read(reader, json, request)) return false;
    out = std::move(request);
    return true;
  }
  return reader.fail("expected a folder (an `items` list) or a saved request (a `request`)");
}

void to_json(ordered_json& json, const Collection& collection) {
  json = ordered_json::object();
  json["id"] = collection.id;
  json["name"] = collection.name;
  if (collection.description) json["description"] = *collection.description;
  json["items"] = collection.items;
  writeExtra(json, collection.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, Collection& out) {
  ObjectReader object(reader, json);
  object.idOrNew(out.id);
  object.required("name", out.name);
  object.optional("description", out.description);
  object.field("items", out.items);
  return object.finish(out.extra);
}

// nlohmann's hook returns nothing, so failure has to leave as an exception; the `parse` functions
// below return a Result instead.
void from_json(const ordered_json& json, SavedRequest& request) {
  json_io::parseOrThrow(json, request, "SavedRequest");
}
void from_json(const ordered_json& json, Folder& folder) {
  json_io::parseOrThrow(json, folder, "Folder");
}
void from_json(const ordered_json& json, TreeItem& item) {
  json_io::parseOrThrow(json, item, "TreeItem");
}
void from_json(const ordered_json& json, Collection& collection) {
  json_io::parseOrThrow(json, collection, "Collection");
}

Result<TreeItem> parseTreeItem(const ordered_json& json) {
  return json_io::parse<TreeItem>(json, "TreeItem");
}
Result<SavedRequest> parseSavedRequest(const ordered_json& json) {
  return json_io::parse<SavedRequest>(json, "SavedRequest");
}
Result<Collection> parseCollection(const ordered_json& json) {
  return json_io::parse<Collection>(json, "Collection");
}

}  // namespace vorlent::model
