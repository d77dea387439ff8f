/*
 * Filters stored history entries and turns an entry back into an editable request.
 * `parseHistoryFilters` checks loose JSON and yields typed filters, or a failure naming the bad
 * key; `filterHistory` relies on those checked values and returns sorted copies.
 * `requestFromHistory` stands apart from the filters and rebuilds the rows, body and auth of a
 * single entry.
 */
#include "engine/history_query.h"

#include <algorithm>
#include <utility>

#include "platform/text.h"

namespace vorlent::engine {
namespace {

// An empty search matches everything. The status is searched as text, so "40" finds 404 as well as
// 240.
bool matchesSearch(const model::HistoryEntry& entry, const std::string& search) {
  if (search.empty()) return true;
  const std::string_view needle = search;
  if (platform::containsIgnoreCase(entry.request.method, needle)) return true;
  if (platform::containsIgnoreCase(entry.request.url, needle)) return true;
  if (entry.status && platform::containsIgnoreCase(std::to_string(*entry.status), needle)) {
    return true;
  }
  if (entry.tags) {
    for (const auto& tag : *entry.tags) {
      if (platform::containsIgnoreCase(tag, needle)) return true;
    }
  }
  return entry.notes && platform::containsIgnoreCase(*entry.notes, needle);
}

// An entry without a status counts as an error and belongs to no numeric class.
bool matchesStatus(const model::HistoryEntry& entry, const std::string& statusClass) {
  if (statusClass == "errors") return !entry.status || *entry.status >= 400;
  if (!entry.status) return false;
  // The first digit gives the range: "4xx" becomes 400, so 400 to 499 match. This needs a
  // non-empty class starting with a digit, which `isKnownStatusClass` ensures while parsing.
  const std::int64_t hundred = (statusClass[0] - '0') * 100;
  return *entry.status >= hundred && *entry.status < hundred + 100;
}

// One shared tag is enough, and an empty list sets no condition. Tags must be equal to the letter
// here, unlike in the text search.
bool hasAnyTag(const model::HistoryEntry& entry, const std::vector<std::string>& tags) {
  if (tags.empty()) return true;
  if (!entry.tags) return false;
  return std::any_of(entry.tags->begin(), entry.tags->end(), [&](const std::string& tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
  });
}

bool isKnownStatusClass(const std::string& value) {
  return value == "errors" || value == "2xx" || value == "3xx" || value == "4xx" || value == "5xx";
}

// Treats a missing key and an explicit null alike, so both leave the filter at its default. The
// pointer refers into `json`.
const store::Json* present(const store::Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return nullptr;
  return &*it;
}

model::KeyValueRow switchedOn(std::string key, std::optional<std::string> value) {
  model::KeyValueRow row;
  row.key = std::move(key);
  row.value = std::move(value);
  row.enabled = true;
  return row;
}

}  // namespace

Result<HistoryFilters> parseHistoryFilters(const store::Json& json) {
  HistoryFilters filters;
  if (json.is_null()) return filters;
  if (!json.is_object()) return Result<HistoryFilters>::failure("filters must be an object");
  const auto wrong = [](const char* key) {
    return Result<HistoryFilters>::failure(std::string("invalid filter `") + key + "`");
  };
  if (const auto* value = present(json, "favoritesOnly")) {
    if (!value->is_boolean()) return wrong("favoritesOnly");
    filters.favoritesOnly = value->get<bool>();
  }
  if (const auto* value = present(json, "search")) {
    if (!value->is_string()) return wrong("search");
    filters.search = value->get<std::string>();
  }
  if (const auto* value = present(json, "method")) {
    if (!value->is_string()) return wrong("method");
    // An empty method means no filter; stored as a value it would match only entries whose method
    // is empty.
    if (!value->get<std::string>().empty()) filters.method = value->get<std::string>();
  }
  if (const auto* value = present(json, "status")) {
    if (!value->is_string()) return wrong("status");
    const auto text = value->get<std::string>();
    if (!text.empty() && !isKnownStatusClass(text)) return wrong("status");
    if (!text.empty()) filters.status = text;
  }
  for (const char* key : {"from", "to"}) {
    if (const auto* value = present(json, key)) {
      if (!value->is_number()) return wrong(key);
      (std::string_view(key) == "from" ? filters.from : filters.to) =
          static_cast<std::int64_t>(value->get<double>());
    }
  }
  if (const auto* value = present(json, "tags")) {
    if (!value->is_array()) return wrong("tags");
    for (const auto& tag : *value) {
      if (!tag.is_string()) return wrong("tags");
      filters.tags.push_back(tag.get<std::string>());
    }
  }
  if (const auto* value = present(json, "newestFirst")) {
    if (!value->is_boolean()) return wrong("newestFirst");
    filters.newestFirst = value->get<bool>();
  }
  return filters;
}

std::vector<model::HistoryEntry> filterHistory(const std::vector<model::HistoryEntry>& entries,
                                               const HistoryFilters& filters) {
  std::vector<model::HistoryEntry> out;
  // An entry has to pass every filter that is set. Both time bounds are inclusive, so an entry
  // stamped exactly `from` or `to` stays.
  for (const auto& entry : entries) {
    if (filters.favoritesOnly && !entry.isFavorite.value_or(false)) continue;
    if (!matchesSearch(entry, filters.search)) continue;
    if (filters.method && entry.request.method != *filters.method) continue;
    if (filters.status && !matchesStatus(entry, *filters.status)) continue;
    if (filters.from && entry.timestamp < *filters.from) continue;
    if (filters.to && entry.timestamp > *filters.to) continue;
    if (!hasAnyTag(entry, filters.tags)) continue;
    out.push_back(entry);
  }
  // The sort is stable, so entries with the same timestamp keep their incoming order in either
  // direction.
  std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
    return filters.newestFirst ? a.timestamp > b.timestamp : a.timestamp < b.timestamp;
  });
  return out;
}

model::RequestSpec requestFromHistory(const model::HistoryEntry& entry) {
  model::RequestSpec spec = model::newRequestSpec();
  spec.method = entry.request.method;
  spec.url = entry.request.url;
  std::optional<std::string> authorization;
  for (const auto& [name, value] : entry.request.headers) {
    if (platform::equalsIgnoreCase(name, "authorization")) {
      // Kept out of the header rows, since the scheme is turned into the auth settings further
      // down.
      authorization = value;
      continue;
    }
    spec.headers.push_back(switchedOn(name, value));
  }
  if (entry.request.params) {
    // Parameters are stored either as a list of rows or as a text map. Both end up as enabled
    // rows; a stored row's own enabled flag is not carried over.
    if (const auto* rows = std::get_if<std::vector<model::KeyValueRow>>(&*entry.request.params)) {
      for (const auto& row : *rows) spec.params.push_back(switchedOn(row.key, row.value));
    } else {
      for (const auto& [key, value] : std::get<model::TextMap>(*entry.request.params)) {
        spec.params.push_back(switchedOn(key, value));
      }
    }
  }
  // A stored body fills both the JSON and the raw field, so the text is there in either. Without
  // one, the JSON field gets "{}" and the raw field is emptied.
  if (entry.request.body && !entry.request.body->empty()) {
    spec.bodyType = "json";
    spec.body.json = *entry.request.body;
    spec.body.raw = *entry.request.body;
  } else {
    spec.bodyType = "none";
    spec.body.json = "{}";
    spec.body.raw.clear();
  }
  // Starts from a fresh auth config, so nothing from the new-request defaults mixes with what the
  // header yields.
  spec.auth = model::AuthConfig{};
  if (authorization && authorization->starts_with("Bearer ")) {
    spec.auth.type = "bearer";
    // 7 is the length of "Bearer " with its space, leaving just the token.
    spec.auth.bearerToken = authorization->substr(7);
  } else if (authorization && authorization->starts_with("Basic ")) {
    // The stored value is redacted; the user enters the credentials again.
    spec.auth.type = "basic";
    spec.auth.basicAuth = model::BasicAuth{};
  }
  return spec;
}

}  // namespace vorlent::engine
