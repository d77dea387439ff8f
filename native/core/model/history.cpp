/*
 * Turns history requests, environment references, history entries and bookmarks into JSON and
 * back. The writers start from an empty object, add members in a fixed order and put the unknown
 * ones last. The readers ask an ObjectReader for each member by name, then let `finish` report any
 * failure and collect what was not asked for. Nested records are handled by the hooks and readers
 * of their own types.
 */
#include "model/history.h"

#include "model/json_io.h"

namespace vorlent::model {

using json_io::writeExtra;

// --- HistoryRequest -------------------------------------------------------------------------

bool json_io::read(Reader& reader, const ordered_json& json, HistoryParams& out) {
  // The JSON shape alone picks the form, so an empty list stays a list of rows and an empty object
  // stays a map. Each branch reads into a local first, so `out` changes only on success.
  if (json.is_array()) {
    std::vector<KeyValueRow> rows;
    if (!read(reader, json, rows)) return false;
    out = std::move(rows);
    return true;
  }
  if (json.is_object()) {
    TextMap map;
    if (!read(reader, json, map)) return false;
    out = std::move(map);
    return true;
  }
  return reader.expected("a list of rows or an object of texts", json);
}

void to_json(ordered_json& json, const HistoryRequest& request) {
  json = ordered_json::object();
  json["method"] = request.method;
  json["url"] = request.url;
  json["headers"] = json_io::textMapToJson(request.headers);
  if (request.params) {
    // `&*` reaches the variant inside the optional, since `get_if` wants a pointer. The else
    // branch can use `std::get` because TextMap is the only other alternative.
    if (const auto* rows = std::get_if<std::vector<KeyValueRow>>(&*request.params);
        rows != nullptr) {
      json["params"] = *rows;
    } else {
      json["params"] = json_io::textMapToJson(std::get<TextMap>(*request.params));
    }
  }
  // Absent and empty differ: nullopt writes no member, while an empty body is written as an empty
  // text.
  if (request.body) json["body"] = *request.body;
  writeExtra(json, request.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, HistoryRequest& out) {
  ObjectReader object(reader, json);
  object.field("method", out.method);
  object.field("url", out.url);
  object.field("headers", out.headers);
  object.optional("params", out.params);
  object.optional("body", out.body);
  return object.finish(out.extra);
}

// --- EnvironmentRef -------------------------------------------------------------------------

void to_json(ordered_json& json, const EnvironmentRef& ref) {
  json = ordered_json::object();
  json["id"] = ref.id;
  json["name"] = ref.name;
  // Comes after id and name so that these are already present and a kept member of the same name
  // cannot replace them.
  writeExtra(json, ref.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, EnvironmentRef& out) {
  ObjectReader object(reader, json);
  object.required("id", out.id);
  object.required("name", out.name);
  return object.finish(out.extra);
}

// --- HistoryEntry ---------------------------------------------------------------------------

void to_json(ordered_json& json, const HistoryEntry& entry) {
  json = ordered_json::object();
  json["id"] = entry.id;
  json["timestamp"] = entry.timestamp;
  json["request"] = entry.request;
  // `response` and `status` are written even when unset, as null; the optionals further down are
  // left out instead.
  json["response"] = json_io::optionalToJson(entry.response);
  json["bodySize"] = entry.bodySize;
  json["duration"] = entry.duration;
  json["status"] = json_io::optionalToJson(entry.status);
  if (entry.error) json["error"] = *entry.error;
  if (entry.environment) json["environment"] = *entry.environment;
  // Tests whether the flag was set, not what it says: an optional holding false is still written
  // as false.
  if (entry.isFavorite) json["isFavorite"] = *entry.isFavorite;
  if (entry.tags) json["tags"] = *entry.tags;
  if (entry.notes) json["notes"] = *entry.notes;
  writeExtra(json, entry.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, HistoryEntry& out) {
  ObjectReader object(reader, json);
  object.required("id", out.id);
  object.required("timestamp", out.timestamp);
  object.required("request", out.request);
  object.nullable("response", out.response);
  object.field("bodySize", out.bodySize);
  // Integers go through the int64 reader, so 12.0 is taken as 12 while 12.5 fails the entry.
  object.required("duration", out.duration);
  object.nullable("status", out.status);
  object.optional("error", out.error);
  object.optional("environment", out.environment);
  object.optional("isFavorite", out.isFavorite);
  object.optional("tags", out.tags);
  object.optional("notes", out.notes);
  return object.finish(out.extra);
}

// --- BookmarkedRequest ----------------------------------------------------------------------

void to_json(ordered_json& json, const BookmarkedRequest& bookmark) {
  json = ordered_json::object();
  json["id"] = bookmark.id;
  json["name"] = bookmark.name;
  if (bookmark.description) json["description"] = *bookmark.description;
  // A plain bool, unlike the optional one in HistoryEntry, so false is written too, as is an empty
  // tag list below.
  json["isFavorite"] = bookmark.isFavorite;
  json["lastUsed"] = bookmark.lastUsed;
  json["createdAt"] = bookmark.createdAt;
  json["tags"] = bookmark.tags;
  // A bookmark holds a RequestSpec, not the HistoryRequest of an entry, so the two `request`
  // members differ in shape.
  json["request"] = bookmark.request;
  if (bookmark.sourceRequestId) json["sourceRequestId"] = *bookmark.sourceRequestId;
  writeExtra(json, bookmark.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, BookmarkedRequest& out) {
  ObjectReader object(reader, json);
  object.required("id", out.id);
  object.required("name", out.name);
  object.optional("description", out.description);
  object.field("isFavorite", out.isFavorite);
  object.required("lastUsed", out.lastUsed);
  object.required("createdAt", out.createdAt);
  object.field("tags", out.tags);
  object.required("request", out.request);
  object.optional("sourceRequestId", out.sourceRequestId);
  return object.finish(out.extra);
}

// --- nlohmann hooks and parse entry points --------------------------------------------------

void from_json(const ordered_json& json, HistoryRequest& request) {
  // nlohmann picks these hooks by argument type, and their void return leaves no room for a
  // Result; the parse functions below return one.
  json_io::parseOrThrow(json, request, "HistoryRequest");
}
void from_json(const ordered_json& json, EnvironmentRef& ref) {
  json_io::parseOrThrow(json, ref, "EnvironmentRef");
}
void from_json(const ordered_json& json, HistoryEntry& entry) {
  json_io::parseOrThrow(json, entry, "HistoryEntry");
}
void from_json(const ordered_json& json, BookmarkedRequest& bookmark) {
  json_io::parseOrThrow(json, bookmark, "BookmarkedRequest");
}

Result<HistoryEntry> parseHistoryEntry(const ordered_json& json) {
  return json_io::parse<HistoryEntry>(json, "HistoryEntry");
}
Result<BookmarkedRequest> parseBookmarkedRequest(const ordered_json& json) {
  return json_io::parse<BookmarkedRequest>(json, "BookmarkedRequest");
}

}  // namespace vorlent::model
