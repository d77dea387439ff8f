/*
 * Keeps the list of sent requests as a slice of the store's state. Actions reach it through two
 * tables keyed by action name: handlers edit the state in place and answer false when the payload
 * cannot be used, while the check for notes looks first and hands back a commit to apply. Entries
 * are found by id, and the list is shortened from its tail by cut(). Stored JSON takes another
 * path: restore() repairs and parses the entries one by one, then replaces the state in a single
 * step.
 */
#include "store/history_slice.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "model/id.h"
#include "platform/utf8.h"
#include "store/slice_payload.h"

namespace vorlent::store {
namespace {

using model::HistoryEntry;

// The pointer leads into the vector, so it is good only until entries are added or removed; the
// handlers use it at once and do not keep it. With equal ids the first, newest entry wins.
HistoryEntry* findEntry(HistoryState& state, const std::string& id) {
  for (auto& entry : state.entries) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// Drops entries from the tail, which are the oldest because new ones go in at the front: with a
// limit of 50 and 51 entries, the last one goes. The clamp to 0 matters because a negative limit
// cast to size_t would become a huge number and cut nothing.
void cut(HistoryState& state) {
  const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(state.maxEntries, 0));
  if (state.entries.size() > limit) state.entries.resize(limit);
}

std::int64_t bodySizeOf(const std::optional<model::ResponseRecord>& response) {
  return response ? static_cast<std::int64_t>(platform::utf8ByteLength(response->body)) : 0;
}

// A number of milliseconds as older writers may have left it: whole, fractional or missing.
void wholeNumber(Json& object, const char* key, std::int64_t fallback) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) {
    object[key] = fallback;
    return;
  }
  // Fractions go to the nearest whole number, halves away from zero, so 12.5 becomes 13. The bound
  // stays below 2^53, up to which a double holds whole numbers exactly, and well within what
  // llround can return; NaN, infinities and larger values take the fallback.
  if (it->is_number_float()) {
    const double value = it->get<double>();
    *it = std::isfinite(value) && std::fabs(value) < 9.0e15 ? std::llround(value) : fallback;
  }
}

// Fills what older versions of an entry may lack, in the shapes the record reads today.
std::optional<HistoryEntry> readStoredEntry(const Json& stored) {
  if (!stored.is_object()) return std::nullopt;
  Json entry = stored;
  // Handlers look entries up by text id, so a missing or null id gets a new one and a numeric id
  // becomes its own digits: 17 turns into "17". An id of another type is left for the parser to
  // judge.
  if (const auto it = entry.find("id"); it == entry.end() || it->is_null()) {
    entry["id"] = model::newId();
  } else if (it->is_number()) {
    entry["id"] = it->dump();
  }
  wholeNumber(entry, "timestamp", 0);
  wholeNumber(entry, "duration", 0);
  if (!entry.contains("request") || !entry["request"].is_object()) {
    entry["request"] = Json::object();
  }
  Json& request = entry["request"];
  // Headers as editor rows: the enabled ones become the name-to-value map kept today.
  if (const auto headers = request.find("headers"); headers != request.end()) {
    // A row without `enabled` counts as enabled, a row without a value gives an empty string, and
    // a row without a name is left out. When two enabled rows share a name, the later one wins.
    // The map is built apart and moved in after the loop, since the loop is still reading the
    // array it replaces.
    if (headers->is_array()) {
      Json map = Json::object();
      for (const auto& row : *headers) {
        const auto name = payload::text(payload::member(row, "key"));
        const auto value = payload::text(payload::member(row, "value"));
        const auto enabled = payload::boolean(payload::member(row, "enabled"));
        if (name && !name->empty() && enabled.value_or(true)) map[*name] = value.value_or("");
      }
      *headers = std::move(map);
    } else if (headers->is_null()) {
      request.erase("headers");
    }
  }
  // A stored size is kept because the body was usually cleared before the entry was saved, and
  // measuring it again would give 0. Only an entry without a usable size is measured, after
  // parsing.
  const bool hasSize = entry.contains("bodySize") && payload::integer(entry["bodySize"]);
  if (!hasSize) entry.erase("bodySize");
  auto parsed = model::parseHistoryEntry(entry);
  if (!parsed.ok()) return std::nullopt;
  HistoryEntry out = std::move(parsed).value();
  if (!hasSize) out.bodySize = bodySizeOf(out.response);
  return out;
}

using Handler = TypedSlice<HistoryState>::Handler;

std::map<std::string, Handler, std::less<>> handlers() {
  std::map<std::string, Handler, std::less<>> table;

  table["history/addHistoryEntry"] = [](HistoryState& state, const Json& payload) {
    if (!payload.is_object()) return false;
    bool skipBodyStrip = false;
    if (!payload::field(payload, "skipBodyStrip", skipBodyStrip)) return false;
    Json record = payload;
    record.erase("skipBodyStrip");  // an instruction to this handler, not part of the entry
    record.erase("bodySize");       // worked out below, whatever the caller sent
    auto parsed = model::parseHistoryEntry(record);
    if (!parsed.ok()) return false;
    HistoryEntry entry = std::move(parsed).value();
    // Whatever the caller passed, the size is the body's own.
    entry.bodySize = bodySizeOf(entry.response);
    // Has to come after the size is taken: clearing first would record 0 for every response.
    if (entry.response && !skipBodyStrip) entry.response->body.clear();
    // Inserting at the front keeps the newest first, which cut() relies on. With a limit of 0 the
    // new entry is itself removed again.
    state.entries.insert(state.entries.begin(), std::move(entry));
    cut(state);
    return true;
  };

  table["history/clearHistory"] = [](HistoryState& state, const Json&) {
    if (state.entries.empty()) return false;
    state.entries.clear();
    return true;
  };

  table["history/deleteHistoryEntry"] = [](HistoryState& state, const Json& payload) {
    const auto id = payload::text(payload);
    if (!id) return false;
    return std::erase_if(state.entries, [&](const HistoryEntry& e) { return e.id == *id; }) > 0;
  };

  table["history/bulkDeleteEntries"] = [](HistoryState& state, const Json& payload) {
    const auto ids = payload::texts(payload);
    if (!ids) return false;
    // Ids that match nothing are ignored, and an empty list removes nothing, so the answer is
    // false. Each entry is compared with the ids in turn, so the cost grows with entries times
    // ids.
    return std::erase_if(state.entries, [&](const HistoryEntry& e) {
             return std::find(ids->begin(), ids->end(), e.id) != ids->end();
           }) > 0;
  };

  table["history/setMaxEntries"] = [](HistoryState& state, const Json& payload) {
    const auto max = payload::integer(payload);
    // Zero is a valid limit and empties the list. Lowering the limit shortens the list at once;
    // raising it later does not bring entries back.
    if (!max || *max < 0) return false;
    state.maxEntries = *max;
    cut(state);
    return true;
  };

  table["history/toggleFavorite"] = [](HistoryState& state, const Json& payload) {
    const auto id = payload::text(payload);
    if (!id) return false;
    HistoryEntry* entry = findEntry(state, *id);
    if (entry == nullptr) return false;
    // An entry that never had the flag counts as not favourite, so its first toggle sets true.
    entry->isFavorite = !entry->isFavorite.value_or(false);
    return true;
  };

  table["history/addEntryTags"] = [](HistoryState& state, const Json& payload) {
    const auto id = payload::text(payload::member(payload, "id"));
    const auto tags = payload::texts(payload::member(payload, "tags"));
    if (!id || !tags) return false;
    HistoryEntry* entry = findEntry(state, *id);
    if (entry == nullptr) return false;
    if (!entry->tags) entry->tags.emplace();
    // Tags are appended as they come, repeats included; history/removeEntryTag takes out every
    // copy of a tag.
    entry->tags->insert(entry->tags->end(), tags->begin(), tags->end());
    return true;
  };

  table["history/removeEntryTag"] = [](HistoryState& state, const Json& payload) {
    const auto id = payload::text(payload::member(payload, "id"));
    const auto tag = payload::text(payload::member(payload, "tag"));
    if (!id || !tag) return false;
    HistoryEntry* entry = findEntry(state, *id);
    if (entry == nullptr || !entry->tags) return false;
    return std::erase(*entry->tags, *tag) > 0;
  };

  return table;
}

using Commit = TypedSlice<HistoryState>::Commit;

// Notes are typed into a field: a check, so a keystroke does not copy the whole history.
std::map<std::string, TypedSlice<HistoryState>::Check, std::less<>> checks() {
  std::map<std::string, TypedSlice<HistoryState>::Check, std::less<>> table;
  table["history/updateEntryNotes"] = [](const HistoryState& state,
                                         const Json& payload) -> std::optional<Commit> {
    const auto id = payload::text(payload::member(payload, "id"));
    auto notes = payload::text(payload::member(payload, "notes"));
    if (!id || !notes) return std::nullopt;
    const auto at = std::find_if(state.entries.begin(), state.entries.end(),
                                 [&](const HistoryEntry& entry) { return entry.id == *id; });
    if (at == state.entries.end()) return std::nullopt;
    // The commit receives its state as an argument, so the position travels as an index rather
    // than as an iterator into the state checked here. It is right only while both states hold the
    // same entries in the same order.
    const auto index = static_cast<std::size_t>(at - state.entries.begin());
    // The lambda is mutable so the text can be moved out of it, which makes a commit good for one
    // run.
    return Commit([index, notes = std::move(*notes)](HistoryState& next) mutable {
      next.entries[index].notes = std::move(notes);
    });
  };
  return table;
}

}  // namespace

void to_json(Json& json, const HistoryState& state) {
  json = Json::object();
  json["entries"] = state.entries;
  json["maxEntries"] = state.maxEntries;
}

HistorySlice::HistorySlice() : TypedSlice(HistoryState{}, handlers(), checks()) {}

// Fails only when the stored value is not an object, and then leaves the current state alone. A
// missing, negative or non-integer limit keeps the default.
bool HistorySlice::restore(const Json& stored) {
  if (!stored.is_object()) return false;
  HistoryState state;
  if (const auto max = payload::integer(payload::member(stored, "maxEntries")); max && *max >= 0) {
    state.maxEntries = *max;
  }
  if (const Json* entries = payload::member(stored, "entries");
      entries != nullptr && entries->is_array()) {
    for (const auto& item : *entries) {
      if (auto entry = readStoredEntry(item)) state.entries.push_back(std::move(*entry));
    }
  }
  setState(std::move(state));
  return true;
}

}  // namespace vorlent::store
