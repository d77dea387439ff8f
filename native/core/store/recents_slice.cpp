/*
 * Keeps a list of recently used items, newest first, with id and type together identifying an
 * item. Handlers keyed by action name add, remove, clear and resize it, and take their timestamps
 * from the clock given to the constructor. readItem() checks items from actions and from storage
 * alike, but leaves the timestamp to its callers.
 */
#include "store/recents_slice.h"

#include <algorithm>
#include <array>
#include <utility>

#include "store/slice_payload.h"

namespace vorlent::store {
namespace {

constexpr std::array<std::string_view, 4> kTypes{"collection", "request", "history", "environment"};

bool isKnownType(const std::string& type) {
  return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

// An item as the page sends it (`timestamp` is ignored there) or as it was stored.
std::optional<RecentItem> readItem(const Json& json) {
  auto id = payload::text(payload::member(json, "id"));
  auto type = payload::text(payload::member(json, "type"));
  auto name = payload::text(payload::member(json, "name"));
  if (!id || !type || !name || !isKnownType(*type)) return std::nullopt;
  RecentItem item;
  item.id = std::move(*id);
  item.type = std::move(*type);
  item.name = std::move(*name);
  // A subtitle may be absent or null, but one that is present and not text rejects the whole item.
  if (const Json* subtitle = payload::member(json, "subtitle");
      subtitle != nullptr && !subtitle->is_null()) {
    item.subtitle = payload::text(subtitle);
    if (!item.subtitle) return std::nullopt;
  }
  return item;
}

// Cuts from the tail, where the oldest items are. The clamp keeps a negative limit from turning
// into a huge size_t.
void trim(RecentsState& state) {
  const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(state.maxItems, 0));
  if (state.items.size() > limit) state.items.resize(limit);
}

// The id alone is not enough: a request and a collection with the same id are two separate items.
bool sameItem(const RecentItem& item, const std::string& id, const std::string& type) {
  return item.id == id && item.type == type;
}

using Handler = TypedSlice<RecentsState>::Handler;

std::map<std::string, Handler, std::less<>> handlers(const NowMs& now) {
  std::map<std::string, Handler, std::less<>> table;
  // The clock is captured by copy, because the handler lives on after the reference passed to
  // handlers() has gone.
  table["recents/addRecentItem"] = [now](RecentsState& state, const Json& payload) {
    auto item = readItem(payload);
    if (!item) return false;
    // Taking the old copy out first means using an item again moves it to the front: A, B, C
    // becomes C, A, B. It also keeps a full list from losing another item to trim().
    std::erase_if(state.items,
                  [&](const RecentItem& old) { return sameItem(old, item->id, item->type); });
    item->timestamp = now();
    state.items.insert(state.items.begin(), std::move(*item));
    trim(state);
    return true;
  };
  table["recents/removeRecentItem"] = [](RecentsState& state, const Json& payload) {
    const auto id = payload::text(payload::member(payload, "id"));
    const auto type = payload::text(payload::member(payload, "type"));
    if (!id || !type) return false;
    return std::erase_if(state.items,
                         [&](const RecentItem& old) { return sameItem(old, *id, *type); }) > 0;
  };
  table["recents/clearRecents"] = [](RecentsState& state, const Json&) {
    if (state.items.empty()) return false;
    state.items.clear();
    return true;
  };
  table["recents/setMaxItems"] = [](RecentsState& state, const Json& payload) {
    const auto max = payload::integer(payload);
    // Zero is accepted and empties the list; a negative limit is refused and changes nothing.
    if (!max || *max < 0) return false;
    state.maxItems = *max;
    trim(state);
    return true;
  };
  return table;
}

}  // namespace

void to_json(Json& json, const RecentItem& item) {
  json = Json::object();
  json["id"] = item.id;
  json["type"] = item.type;
  json["name"] = item.name;
  // Left out when unset, which readItem() reads back as no subtitle.
  if (item.subtitle) json["subtitle"] = *item.subtitle;
  json["timestamp"] = item.timestamp;
}

void to_json(Json& json, const RecentsState& state) {
  json = Json::object();
  json["items"] = state.items;
  json["maxItems"] = state.maxItems;
}

RecentsSlice::RecentsSlice(NowMs nowMs)
    : TypedSlice(RecentsState{}, handlers(orSystemClock(std::move(nowMs)))) {}

bool RecentsSlice::restore(const Json& stored) {
  if (!stored.is_object()) return false;
  RecentsState state;
  if (const auto max = payload::integer(payload::member(stored, "maxItems")); max && *max >= 0) {
    state.maxItems = *max;
  }
  if (const Json* items = payload::member(stored, "items"); items != nullptr && items->is_array()) {
    for (const auto& json : *items) {
      auto item = readItem(json);
      if (!item) continue;
      // Stored items keep their own time instead of getting the current one; a missing or unusable
      // timestamp becomes 0.
      item->timestamp = payload::integer(payload::member(json, "timestamp")).value_or(0);
      // Appending keeps the stored order, so the newest item stays first.
      state.items.push_back(std::move(*item));
    }
  }
  setState(std::move(state));
  return true;
}

}  // namespace vorlent::store
