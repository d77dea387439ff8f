#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "specs/spec_issue.h"

namespace vorlent::specs {

struct LargeSpecThresholds {
  std::size_t fileSizeBytes = 5'242'880;
  std::size_t operationCount = 500;
  std::size_t schemaCount = 300;
  std::size_t refCount = 1'000;
  std::size_t maxDescriptionLength = 2'000;
  std::size_t maxSchemaHintLength = 200;
  std::size_t maxSchemaDepth = 3;
  std::size_t maxSchemaProperties = 20;

  bool operator==(const LargeSpecThresholds&) const = default;
};

// Overrides a caller may give; unset members keep the defaults.
struct LargeSpecOverrides {
  std::optional<std::size_t> fileSizeBytes;
  std::optional<std::size_t> operationCount;
  std::optional<std::size_t> schemaCount;
  std::optional<std::size_t> refCount;
  std::optional<std::size_t> maxDescriptionLength;
  std::optional<std::size_t> maxSchemaDepth;
  std::optional<std::size_t> maxSchemaProperties;
};

struct LargeSpecInfo {
  bool enabled = false;
  LargeSpecThresholds thresholds;
  std::size_t fileSizeBytes = 0;
  std::size_t estimatedOperations = 0;
};

// Decides from the raw text, before parsing, whether the document is too big to keep whole.
LargeSpecInfo detectLargeSpec(std::string_view text, const LargeSpecOverrides& overrides = {});

// "812 B", "12.3 KB", "6.0 MB".
std::string formatByteSize(std::size_t bytes);

// The LARGE_SPEC_MODE info issue for an enabled mode.
SpecIssue largeSpecIssue(const LargeSpecInfo& info);

// Cuts text longer than `maxLength` to its first maxLength - 3 characters and "...".
std::string cutDescription(const std::string& text, std::size_t maxLength);

}  // namespace vorlent::specs
