/*
 * Keeps the bookmarked requests and, beside them, a list of the ids marked as favorites. The
 * handlers table maps action names to lambdas, which check their payload, change the state and
 * return false when they refuse or find nothing to change. Favorite status lives both in the
 * entry's flag and in the id list, so handlers that alter one bring the other along. Times come
 * from the clock passed to the constructor. Restoring is more lenient than the actions: it fills
 * gaps in stored bookmarks and drops those it still cannot read.
 */
#include "store/favorites_slice.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "model/id.h"
#include "store/name_match.h"
#include "store/slice_payload.h"

namespace vorlent::store {
namespace {

using model::BookmarkedRequest;

// The pointer refers into `savedRequests` and is good only until that vector is changed.
BookmarkedRequest* findById(FavoritesState& state, const std::string& id) {
  for (auto& entry : state.savedRequests) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// Another bookmark than `self` already called `name`, letter case ignored.
bool nameTakenByOther(const FavoritesState& state, const std::string& name,
                      const std::string& selfId) {
  // Folded once ahead of the scan. The bookmark itself is left out by id, so changing only the
  // letter case of its own name is no clash.
  const std::string folded = foldCase(name);
  return std::any_of(state.savedRequests.begin(), state.savedRequests.end(),
                     [&](const BookmarkedRequest& entry) {
                       return entry.id != selfId && foldCase(entry.name) == folded;
                     });
}

// Updates the id list alone; the caller sets the entry's `isFavorite`. Asking for the status an id
// already has changes nothing, so no id is added twice.
void markFavorite(FavoritesState& state, const std::string& id, bool favorite) {
  auto& ids = state.favorites;
  const bool listed = std::find(ids.begin(), ids.end(), id) != ids.end();
  if (favorite && !listed) ids.push_back(id);
  if (!favorite && listed) ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

// An optional text member: absent or null gives nullopt in `out`; any other non-text fails.
bool optionalText(const Json& payload, std::string_view key, std::optional<std::string>& out) {
  const Json* value = payload::member(payload, key);
  if (value == nullptr || value->is_null()) {
    out.reset();
    return true;
  }
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

struct TagPayload {
  std::string id;
  std::string tag;
};

std::optional<TagPayload> readTagPayload(const Json& payload) {
  auto id = payload::text(payload::member(payload, "id"));
  auto tag = payload::text(payload::member(payload, "tag"));
  if (!id || !tag) return std::nullopt;
  return TagPayload{std::move(*id), std::move(*tag)};
}

// Bookmarks written by older versions may lack members the record now requires.
std::optional<BookmarkedRequest> readStoredBookmark(const Json& stored) {
  if (!stored.is_object()) return std::nullopt;
  // Works on a copy, and fills only members that are absent: one present with a wrong type is left
  // for the parser to judge.
  Json filled = stored;
  if (!filled.contains("id")) filled["id"] = model::newId();
  if (!filled.contains("lastUsed")) filled["lastUsed"] = 0;
  // Must follow the `lastUsed` line, whose value it copies. A bookmark with only `lastUsed` 500
  // gets `createdAt` 500; one with neither gets 0 for both.
  if (!filled.contains("createdAt")) filled["createdAt"] = filled["lastUsed"];
  auto parsed = model::parseBookmarkedRequest(filled);
  if (!parsed.ok()) return std::nullopt;
  return std::move(parsed).value();
}

// The ids come out in the order of the bookmarks, not in the order they were marked.
std::vector<std::string> favoriteIds(const std::vector<BookmarkedRequest>& entries) {
  std::vector<std::string> ids;
  for (const auto& entry : entries) {
    if (entry.isFavorite) ids.push_back(entry.id);
  }
  return ids;
}

using Handler = TypedSlice<FavoritesState>::Handler;

// The lambdas capture the clock by value because the table outlives this call and its reference
// parameter.
std::map<std::string, Handler, std::less<>> handlers(const NowMs& now) {
  std::map<std::string, Handler, std::less<>> table;

  // Either creates a bookmark or overwrites the one with the same name. Everything in the payload
  // is read and checked first, so a bad member leaves the state alone.
  table["favorites/saveRequest"] = [now](FavoritesState& state, const Json& payload) {
    auto name = payload::text(payload::member(payload, "name"));
    const Json* requestJson = payload::member(payload, "request");
    if (!name || requestJson == nullptr) return false;
    auto request = model::parseRequestSpec(*requestJson);
    if (!request.ok()) return false;
    std::optional<std::string> description;
    std::optional<std::string> sourceRequestId;
    if (!optionalText(payload, "description", description) ||
        !optionalText(payload, "sourceRequestId", sourceRequestId)) {
      return false;
    }
    // Absent or null means not a favorite, also when an existing bookmark is overwritten: saving
    // over a favorite without the flag takes it off the list.
    bool isFavorite = false;
    if (const Json* flag = payload::member(payload, "isFavorite"); flag && !flag->is_null()) {
      const auto value = payload::boolean(flag);
      if (!value) return false;
      isFavorite = *value;
    }
    std::vector<std::string> tags;
    if (const Json* list = payload::member(payload, "tags"); list && !list->is_null()) {
      auto value = payload::texts(list);
      if (!value) return false;
      tags = std::move(*value);
    }

    const std::string folded = foldCase(*name);
    // On a match, description, request, flag and tags are replaced as a whole, while the bookmark
    // keeps its id and creation time.
    for (auto& entry : state.savedRequests) {
      if (foldCase(entry.name) != folded) continue;
      // Saving under a taken name updates that bookmark; its own spelling of the name stays.
      entry.description = std::move(description);
      entry.request = std::move(request).value();
      entry.isFavorite = isFavorite;
      entry.tags = std::move(tags);
      entry.lastUsed = now();
      markFavorite(state, entry.id, isFavorite);
      // Leaving at the first match also keeps the values moved out above from being used again, by
      // a later round or by the creation below.
      return true;
    }
    BookmarkedRequest entry;
    entry.id = model::newId();
    entry.name = std::move(*name);
    entry.description = std::move(description);
    entry.isFavorite = isFavorite;
    entry.lastUsed = now();
    // Copied rather than asking the clock again, so a new bookmark starts with two equal times.
    entry.createdAt = entry.lastUsed;
    entry.tags = std::move(tags);
    entry.request = std::move(request).value();
    entry.sourceRequestId = std::move(sourceRequestId);
    // Has to come before the push, which moves the entry and its id away.
    if (isFavorite) markFavorite(state, entry.id, true);
    state.savedRequests.push_back(std::move(entry));
    return true;
  };

  // A partial update: members that are absent or null keep their old value. Favorite status is not
  // read here; toggleFavorite changes it.
  table["favorites/updateSavedRequest"] = [now](FavoritesState& state, const Json& payload) {
    const auto id = payload::text(payload::member(payload, "id"));
    if (!id) return false;
    BookmarkedRequest* entry = findById(state, *id);
    if (entry == nullptr) return false;
    // Read everything before changing anything.
    std::optional<std::string> name;
    if (const Json* value = payload::member(payload, "name"); value && !value->is_null()) {
      name = payload::text(value);
      if (!name) return false;
      if (nameTakenByOther(state, *name, *id)) return false;
    }
    // Null leaves the description as it is. Empty text is a value like any other and replaces it.
    const Json* description = payload::member(payload, "description");
    if (description != nullptr && !description->is_null() && !description->is_string()) {
      return false;
    }
    std::optional<model::RequestSpec> request;
    if (const Json* value = payload::member(payload, "request"); value && !value->is_null()) {
      auto parsed = model::parseRequestSpec(*value);
      if (!parsed.ok()) return false;
      request = std::move(parsed).value();
    }
    std::optional<std::vector<std::string>> tags;
    if (const Json* value = payload::member(payload, "tags"); value && !value->is_null()) {
      tags = payload::texts(value);
      if (!tags) return false;
    }
    if (name) entry->name = std::move(*name);
    if (description != nullptr && description->is_string()) {
      entry->description = description->get<std::string>();
    }
    if (request) entry->request = std::move(*request);
    if (tags) entry->tags = std::move(*tags);
    // Counts as a use even if the payload held nothing but the id.
    entry->lastUsed = now();
    return true;
  };

  // The payload is the bare id. Both lists are cleaned, and a change in either counts, so an id
  // listed as favorite without a bookmark can also be removed this way.
  table["favorites/deleteSavedRequest"] = [](FavoritesState& state, const Json& payload) {
    const auto id = payload::text(payload);
    if (!id) return false;
    const auto before = state.savedRequests.size();
    std::erase_if(state.savedRequests, [&](const BookmarkedRequest& e) { return e.id == *id; });
    const auto listedBefore = state.favorites.size();
    std::erase(state.favorites, *id);
    return before != state.savedRequests.size() || listedBefore != state.favorites.size();
  };

  table["favorites/toggleFavorite"] = [](FavoritesState& state, const Json& payload) {
    const auto id = payload::text(payload);
    if (!id) return false;
    BookmarkedRequest* entry = findById(state, *id);
    if (entry == nullptr) return false;
    entry->isFavorite = !entry->isFavorite;
    // Passes on the flag just flipped, which keeps the id list in step with the entry.
    markFavorite(state, *id, entry->isFavorite);
    return true;
  };

  table["favorites/markRequestUsed"] = [now](FavoritesState& state, const Json& payload) {
    const auto id = payload::text(payload);
    if (!id) return false;
    BookmarkedRequest* entry = findById(state, *id);
    if (entry == nullptr) return false;
    // Besides recording the use, this time decides in importSavedRequests whether an imported copy
    // is newer.
    entry->lastUsed = now();
    return true;
  };

  table["favorites/addTagToRequest"] = [](FavoritesState& state, const Json& payload) {
    const auto tag = readTagPayload(payload);
    if (!tag) return false;
    BookmarkedRequest* entry = findById(state, tag->id);
    if (entry == nullptr) return false;
    // Tags are compared exactly, unlike names: "API" and "api" can stand side by side, but a
    // second "api" is refused.
    if (std::find(entry->tags.begin(), entry->tags.end(), tag->tag) != entry->tags.end()) {
      return false;
    }
    entry->tags.push_back(tag->tag);
    return true;
  };

  table["favorites/removeTagFromRequest"] = [](FavoritesState& state, const Json& payload) {
    const auto tag = readTagPayload(payload);
    if (!tag) return false;
    BookmarkedRequest* entry = findById(state, tag->id);
    if (entry == nullptr) return false;
    return std::erase(entry->tags, tag->tag) > 0;
  };

  // Carries a rename, and optionally new content, from a source request to its bookmark.
  table["favorites/syncSavedRequestName"] = [](FavoritesState& state, const Json& payload) {
    const auto sourceId = payload::text(payload::member(payload, "sourceRequestId"));
    auto name = payload::text(payload::member(payload, "name"));
    if (!sourceId || !name) return false;
    std::optional<model::RequestSpec> request;
    if (const Json* value = payload::member(payload, "request"); value && !value->is_null()) {
      auto parsed = model::parseRequestSpec(*value);
      if (!parsed.ok()) return false;
      request = std::move(parsed).value();
    }
    const auto it =
        std::find_if(state.savedRequests.begin(), state.savedRequests.end(),
                     [&](const BookmarkedRequest& e) { return e.sourceRequestId == *sourceId; });
    if (it == state.savedRequests.end()) return false;
    // A name clash refuses the whole action, so the new request content is not applied either.
    if (nameTakenByOther(state, *name, it->id)) return false;
    it->name = std::move(*name);
    if (request) it->request = std::move(*request);
    return true;
  };

  table["favorites/importSavedRequests"] = [](FavoritesState& state, const Json& payload) {
    if (!payload.is_array()) return false;
    bool changed = false;
    for (const auto& item : payload) {
      auto parsed = model::parseBookmarkedRequest(item);
      // Unlike the environment import, entries are judged one by one: a bad one is skipped and the
      // rest go in.
      if (!parsed.ok()) continue;
      BookmarkedRequest incoming = std::move(parsed).value();
      // An import must not leave two bookmarks answering to the same name.
      if (nameTakenByOther(state, incoming.name, incoming.id)) continue;
      if (BookmarkedRequest* existing = findById(state, incoming.id)) {
        // The later use wins. An incoming 200 replaces a stored 100; with equal times the stored
        // bookmark stays.
        if (incoming.lastUsed > existing->lastUsed) {
          *existing = std::move(incoming);
          changed = true;
        }
      } else {
        state.savedRequests.push_back(std::move(incoming));
        changed = true;
      }
    }
    // Entries may have come in or been replaced with another flag, so the id list is derived anew
    // from the flags. That can alter its order: favorites marked B then A become A, B if the
    // bookmarks stand that way, and this alone counts as a change.
    auto rebuilt = favoriteIds(state.savedRequests);
    if (rebuilt != state.favorites) {
      state.favorites = std::move(rebuilt);
      changed = true;
    }
    return changed;
  };

  return table;
}

}  // namespace

void to_json(Json& json, const FavoritesState& state) {
  json = Json::object();
  json["savedRequests"] = state.savedRequests;
  json["favorites"] = state.favorites;
}

FavoritesSlice::FavoritesSlice(NowMs nowMs)
    : TypedSlice(FavoritesState{}, handlers(orSystemClock(std::move(nowMs)))) {}

// Fails only if the stored value is no object. Unreadable bookmarks are dropped one by one, so a
// single damaged entry does not cost the user the others.
bool FavoritesSlice::restore(const Json& stored) {
  if (!stored.is_object()) return false;
  FavoritesState state;
  if (const Json* entries = payload::member(stored, "savedRequests");
      entries != nullptr && entries->is_array()) {
    for (const auto& item : *entries) {
      if (auto entry = readStoredBookmark(item)) state.savedRequests.push_back(std::move(*entry));
    }
  }
  // A readable id list is taken as stored; otherwise it is rebuilt from the flags of the bookmarks
  // read above, which is why those come first.
  if (auto ids = payload::texts(payload::member(stored, "favorites"))) {
    state.favorites = std::move(*ids);
  } else {
    state.favorites = favoriteIds(state.savedRequests);
  }
  setState(std::move(state));
  return true;
}

}  // namespace vorlent::store
