/*
 * Caches response texts by entry id and drops the longest-cached ones when a count or byte bound
 * is exceeded. Each id appears in three lists, for its body, its size and its age, and a running
 * total sums the sizes; `forget` and `empty` keep all of them in step. Handlers that add a body or
 * change a bound finish their bookkeeping and then call `evict`. The JSON forms share one writer
 * for all but the bodies, and `restore` rebuilds sizes and total from the stored texts.
 */
#include "store/response_body_cache_slice.h"

#include <algorithm>
#include <optional>

#include "platform/utf8.h"
#include "store/slice_payload.h"

namespace vorlent::store {
namespace {

using State = ResponseBodyCacheState;

// Searches from the front, as the pairs are kept in insertion order, not sorted. Adding to or
// erasing from the list can invalidate the iterator, so use it before changing the list.
template <typename Value>
auto findKey(std::vector<std::pair<std::string, Value>>& map, std::string_view id) {
  return std::find_if(map.begin(), map.end(), [&](const auto& item) { return item.first == id; });
}

// Forgets one id's body, size and place in the order; answers whether it was cached.
bool forget(State& state, std::string_view id) {
  bool found = false;
  if (const auto it = findKey(state.cacheSizes, id); it != state.cacheSizes.end()) {
    // The size must leave the total before its record is erased; it is noted nowhere else.
    state.currentCacheBytes -= it->second;
    state.cacheSizes.erase(it);
    found = true;
  }
  if (const auto it = findKey(state.cache, id); it != state.cache.end()) {
    state.cache.erase(it);
    found = true;
  }
  // The erase stands left of || so that it runs even when the id was already found.
  found = std::erase(state.cacheOrder, std::string(id)) > 0 || found;
  return found;
}

// Drops the longest-cached bodies while over either bound; the newest one always stays, even
// when it alone is larger than the byte bound.
void evict(State& state) {
  // Each round shortens the order by one, so the loop ends. With a bound of 10 MB and bodies of 6
  // and 5 MB, the older goes and 5 MB remain. A count bound of 0 still leaves one body.
  while (state.cacheOrder.size() > 1 &&
         (static_cast<std::int64_t>(state.cacheOrder.size()) > state.maxCachedBodies ||
          state.currentCacheBytes > state.maxCacheBytes)) {
    // Copied, because `forget` removes this very element from the order.
    const std::string oldest = state.cacheOrder.back();
    forget(state, oldest);
  }
}

// The bounds and the enabled flag are kept.
void empty(State& state) {
  state.cache.clear();
  state.cacheOrder.clear();
  state.cacheSizes.clear();
  state.currentCacheBytes = 0;
}

using Handler = TypedSlice<State>::Handler;

std::map<std::string, Handler, std::less<>> handlers() {
  std::map<std::string, Handler, std::less<>> table;

  table["responseBodyCache/cacheBody"] = [](State& state, const Json& payload) {
    if (!state.enabled) return false;
    auto id = payload::text(payload::member(payload, "entryId"));
    auto body = payload::text(payload::member(payload, "body"));
    if (!id || !body) return false;
    // Measured before the text is moved into the cache below.
    const auto size = static_cast<std::int64_t>(platform::utf8ByteLength(*body));
    if (const auto it = findKey(state.cacheSizes, *id); it != state.cacheSizes.end()) {
      // The old size is taken off first so that caching an id again does not count it twice: a
      // total of 100 with 40 replaced by 25 ends at 85.
      state.currentCacheBytes -= it->second;
      it->second = size;
    } else {
      state.cacheSizes.emplace_back(*id, size);
    }
    // Caching an id again makes it the newest, while its place in `cache` and `cacheSizes` stays
    // the same.
    std::erase(state.cacheOrder, *id);
    state.cacheOrder.insert(state.cacheOrder.begin(), *id);
    if (const auto it = findKey(state.cache, *id); it != state.cache.end()) {
      it->second = std::move(*body);
    } else {
      // The id is moved only here, after its last use.
      state.cache.emplace_back(std::move(*id), std::move(*body));
    }
    state.currentCacheBytes += size;
    // Runs once total and order are complete. The id just cached is at the front, so it is not the
    // one dropped.
    evict(state);
    return true;
  };

  table["responseBodyCache/removeBody"] = [](State& state, const Json& payload) {
    const auto id = payload::text(payload);
    return id && forget(state, *id);
  };

  table["responseBodyCache/removeBodies"] = [](State& state, const Json& payload) {
    const auto ids = payload::texts(payload);
    if (!ids) return false;
    bool changed = false;
    // `forget` comes first in the || so that it is called for each id, not just up to the first
    // hit.
    for (const auto& id : *ids) changed = forget(state, id) || changed;
    return changed;
  };

  table["responseBodyCache/clearCache"] = [](State& state, const Json&) {
    empty(state);
    return true;
  };

  // A lower bound takes effect at once, not at the next caching. Zero is accepted, negative values
  // are not.
  table["responseBodyCache/setMaxCachedBodies"] = [](State& state, const Json& payload) {
    const auto max = payload::integer(payload);
    if (!max || *max < 0) return false;
    state.maxCachedBodies = *max;
    evict(state);
    return true;
  };

  table["responseBodyCache/setMaxCacheBytes"] = [](State& state, const Json& payload) {
    const auto max = payload::integer(payload);
    if (!max || *max < 0) return false;
    state.maxCacheBytes = *max;
    evict(state);
    return true;
  };

  // Switching off also drops what is cached, so switching on again starts empty, with the bounds
  // unchanged.
  table["responseBodyCache/setEnabled"] = [](State& state, const Json& payload) {
    const auto enabled = payload::boolean(payload);
    if (!enabled) return false;
    state.enabled = *enabled;
    if (!state.enabled) empty(state);
    return true;
  };

  return table;
}

}  // namespace

// The pointer leads into `cache` and may dangle after the next change to it, so copy the text if
// it is needed longer. An id without a body gives nullptr, which differs from a cached empty text.
const std::string* ResponseBodyCacheState::body(std::string_view entryId) const {
  for (const auto& [id, text] : cache) {
    if (id == entryId) return &text;
  }
  return nullptr;
}

namespace {

// Every member but the bodies, in the record's order after `cache`.
void writeBookkeeping(Json& json, const ResponseBodyCacheState& state) {
  json["cacheOrder"] = state.cacheOrder;
  // Starting from an object makes an empty list come out as {} rather than null.
  Json sizes = Json::object();
  for (const auto& [id, size] : state.cacheSizes) sizes[id] = size;
  json["cacheSizes"] = std::move(sizes);
  json["maxCachedBodies"] = state.maxCachedBodies;
  json["maxCacheBytes"] = state.maxCacheBytes;
  json["currentCacheBytes"] = state.currentCacheBytes;
  json["enabled"] = state.enabled;
}

}  // namespace

void to_json(Json& json, const ResponseBodyCacheState& state) {
  json = Json::object();
  Json cache = Json::object();
  for (const auto& [id, body] : state.cache) cache[id] = body;
  json["cache"] = std::move(cache);
  writeBookkeeping(json, state);
}

// Leaves out the texts, which can amount to megabytes, but still tells which ids are cached and
// how large they are.
Json ResponseBodyCacheSlice::mirrorJson() const {
  Json json = Json::object();
  writeBookkeeping(json, state());
  return json;
}

ResponseBodyCacheSlice::ResponseBodyCacheSlice() : TypedSlice(State{}, handlers()) {}

// Only a record that is not an object is refused. A missing or unusable bound or flag falls back
// to its default, and the new state is built aside and set in one step.
bool ResponseBodyCacheSlice::restore(const Json& stored) {
  if (!stored.is_object()) return false;
  State state;
  if (const auto max = payload::integer(payload::member(stored, "maxCachedBodies"));
      max && *max >= 0) {
    state.maxCachedBodies = *max;
  }
  if (const auto max = payload::integer(payload::member(stored, "maxCacheBytes"));
      max && *max >= 0) {
    state.maxCacheBytes = *max;
  }
  if (const auto enabled = payload::boolean(payload::member(stored, "enabled"))) {
    state.enabled = *enabled;
  }
  // Sizes and the total are worked out again from the bodies, so a stored value can never
  // leave them disagreeing with what is cached.
  const Json* cache = payload::member(stored, "cache");
  const auto order = payload::texts(payload::member(stored, "cacheOrder"));
  // Without a usable body object and order list, or when disabled, the cache comes back empty but
  // the bounds still apply.
  if (state.enabled && cache != nullptr && cache->is_object() && order) {
    std::vector<std::string> seen;
    for (const auto& id : *order) {
      const auto body = payload::text(payload::member(*cache, id));
      // Ids without a text body are skipped, and a repeated id keeps its first, newest place.
      if (!body || std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
      seen.push_back(id);
    }
    for (const auto& [id, value] : cache->items()) {
      // Bodies that the order does not list are left out, as `evict` could not reach them. Those
      // that pass are known to be text from the loop above.
      if (std::find(seen.begin(), seen.end(), id) == seen.end()) continue;
      const auto size =
          static_cast<std::int64_t>(platform::utf8ByteLength(value.get<std::string>()));
      state.cache.emplace_back(id, value.get<std::string>());
      state.cacheSizes.emplace_back(id, size);
      state.currentCacheBytes += size;
    }
    state.cacheOrder = std::move(seen);
    // The stored lists may exceed the bounds: 12 bodies under a count bound of 10 lose the two at
    // the end of the order.
    evict(state);
  }
  setState(std::move(state));
  return true;
}

}  // namespace vorlent::store
