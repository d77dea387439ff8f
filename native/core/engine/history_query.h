#pragma once

// The history panel's logic: which entries the filters leave visible, in which order, and the
// editable request an entry turns back into for "Use Request" and "Replay Request".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "model/history.h"
#include "model/request.h"
#include "store/slice.h"

namespace vorlent::engine {

struct HistoryFilters {
  bool favoritesOnly = false;         // the "Favorites" tab
  std::string search;                 // method, URL, status, tags and notes, ignoring case
  std::optional<std::string> method;  // exact
  // "errors" (failed or 400 and above), "2xx", "3xx", "4xx" or "5xx".
  std::optional<std::string> status;
  std::optional<std::int64_t> from;  // ms since the epoch, inclusive
  std::optional<std::int64_t> to;    // ms since the epoch, inclusive
  std::vector<std::string> tags;     // any of them; empty keeps all
  bool newestFirst = true;
};

// {favoritesOnly?, search?, method?, status?, from?, to?, tags?, newestFirst?}; null members
// count as absent. Fails naming the first member of the wrong type or an unknown status class.
Result<HistoryFilters> parseHistoryFilters(const store::Json& json);

// The visible entries, sorted by timestamp (ties keep the list's order).
std::vector<model::HistoryEntry> filterHistory(const std::vector<model::HistoryEntry>& entries,
                                               const HistoryFilters& filters);

// A fresh editable request from an entry: its method, URL, header rows (the Authorization
// header becomes the authentication instead) and query rows, switched on; a recorded body as a
// JSON body. History keeps secrets as `{{name}}` references, so sending resolves them again.
model::RequestSpec requestFromHistory(const model::HistoryEntry& entry);

}  // namespace vorlent::engine
