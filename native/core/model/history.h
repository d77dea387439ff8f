#pragma once

// Entries of the request history and the bookmarked copies of requests.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/result.h"
#include "model/environment.h"
#include "model/json_fwd.h"
#include "model/request.h"
#include "model/response.h"

namespace vorlent::model {

// Query parameters as a list of rows or as an object of names to texts; history keeps the form
// it was given.
using HistoryParams = std::variant<std::vector<KeyValueRow>, TextMap>;

// The request as sent, after redaction for history.
struct HistoryRequest {
  std::string method = "GET";
  std::string url;
  TextMap headers;  // enabled rows only
  std::optional<HistoryParams> params;
  std::optional<std::string> body;
  Extra extra;

  bool operator==(const HistoryRequest&) const = default;
};

struct EnvironmentRef {
  std::string id;
  std::string name;
  Extra extra;

  bool operator==(const EnvironmentRef&) const = default;
};

struct HistoryEntry {
  std::string id;
  std::int64_t timestamp = 0;  // ms since the epoch, when the send started
  HistoryRequest request;
  // nullopt is JSON null: the send failed. Stored with an empty body; the full body lives in
  // the response body cache.
  std::optional<ResponseRecord> response;
  std::int64_t bodySize = 0;           // UTF-8 byte length of the response body, set by the store
  std::int64_t duration = 0;           // ms
  std::optional<std::int64_t> status;  // nullopt is JSON null
  std::optional<std::string> error;
  std::optional<EnvironmentRef> environment;
  std::optional<bool> isFavorite;
  std::optional<std::vector<std::string>> tags;
  std::optional<std::string> notes;
  Extra extra;

  bool operator==(const HistoryEntry&) const = default;
};

// A named copy of a request kept for quick access.
struct BookmarkedRequest {
  std::string id;
  std::string name;  // unique among bookmarks without regard to letter case
  std::optional<std::string> description;
  bool isFavorite = false;
  std::int64_t lastUsed = 0;   // ms
  std::int64_t createdAt = 0;  // ms
  std::vector<std::string> tags;
  RequestSpec request;
  std::optional<std::string> sourceRequestId;  // the SavedRequest it was made from
  Extra extra;

  bool operator==(const BookmarkedRequest&) const = default;
};

// nlohmann finds these hooks by their names.
// NOLINTBEGIN(readability-identifier-naming)
void to_json(ordered_json& json, const HistoryRequest& request);
void from_json(const ordered_json& json, HistoryRequest& request);
void to_json(ordered_json& json, const EnvironmentRef& ref);
void from_json(const ordered_json& json, EnvironmentRef& ref);
void to_json(ordered_json& json, const HistoryEntry& entry);
void from_json(const ordered_json& json, HistoryEntry& entry);
void to_json(ordered_json& json, const BookmarkedRequest& bookmark);
void from_json(const ordered_json& json, BookmarkedRequest& bookmark);
// NOLINTEND(readability-identifier-naming)

Result<HistoryEntry> parseHistoryEntry(const ordered_json& json);
Result<BookmarkedRequest> parseBookmarkedRequest(const ordered_json& json);

}  // namespace vorlent::model
