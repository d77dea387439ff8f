#pragma once

// What one HTTP exchange returns.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/result.h"
#include "model/json_fwd.h"

namespace vorlent::model {

// One text, or a list of texts for a header that was repeated.
using HeaderValue = std::variant<std::string, std::vector<std::string>>;
// Lower-case header names in the order received.
using ResponseHeaders = std::vector<std::pair<std::string, HeaderValue>>;

struct ResponseMetadata {
  std::int64_t status = 0;  // 0 when no response was received
  std::int64_t timeMs = 0;  // JSON `time_ms`
  ResponseHeaders headers;
  std::int64_t sizeBytes = 0;           // JSON `size_bytes`
  std::optional<bool> isBinary;         // the body is Base64 of binary content
  std::optional<std::string> fileName;  // from Content-Disposition
  std::optional<bool> isTruncated;      // the body was withheld as too large
  std::optional<std::string> truncatedReason;
  Extra extra;

  bool operator==(const ResponseMetadata&) const = default;
};

struct ResponseRecord {
  // As text; Base64 for binary content; "" when withheld; for a transport failure a JSON text
  // with `error` and `hint`.
  std::string body;
  ResponseMetadata metadata;
  Extra extra;

  bool operator==(const ResponseRecord&) const = default;
};

// nlohmann finds these hooks by their names.
// NOLINTBEGIN(readability-identifier-naming)
void to_json(ordered_json& json, const ResponseMetadata& metadata);
void from_json(const ordered_json& json, ResponseMetadata& metadata);
void to_json(ordered_json& json, const ResponseRecord& response);
void from_json(const ordered_json& json, ResponseRecord& response);
// NOLINTEND(readability-identifier-naming)

Result<ResponseRecord> parseResponseRecord(const ordered_json& json);

}  // namespace vorlent::model
