#pragma once

// Setting two responses side by side: whether status, headers and body agree, and for JSON
// bodies which paths changed, a normalised text for a line diff, and two ways to copy the list.
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/response.h"

namespace vorlent::engine {

// Longer bodies are compared as text only: never normalised, walked or shown as trees.
inline constexpr std::size_t maxComparedBodyLength = 500000;
inline constexpr std::size_t maxChangedPaths = 500;
inline constexpr std::size_t maxPreviewLength = 100;

struct CompareOptions {
  bool ignoreTimestamps = false;
  bool ignoreIds = false;
  bool ignoreArrayOrder = false;
  std::vector<std::string> customIgnorePaths;

  bool operator==(const CompareOptions&) const = default;
};

struct HeaderComparison {
  // Lower-case names.
  std::vector<std::string> added;    // only on the compare-to side
  std::vector<std::string> removed;  // only on the baseline side
  std::vector<std::string> changed;
  std::vector<std::string> unchanged;
};

struct ComparisonResult {
  bool identical = false;
  bool statusDiffers = false;
  HeaderComparison headers;
  bool bodyDiffers = false;
};

ComparisonResult compareResponses(const model::ResponseRecord& baseline,
                                  const model::ResponseRecord& compareTo);

// One row of the headers table: a name of either side, each side's value (a repeated header's
// values joined by ", "; nullopt when the side lacks it), and "changed", "removed", "added" or
// "unchanged". Rows follow the baseline's names, then the ones only the compare-to side has.
struct HeaderRow {
  std::string name;
  std::optional<std::string> baseline;
  std::optional<std::string> compareTo;
  std::string status;
};
std::vector<HeaderRow> headerRows(const model::ResponseHeaders& baseline,
                                  const model::ResponseHeaders& compareTo);

enum class ChangeKind : std::uint8_t { added, removed, modified, typeChanged };
std::string_view changeKindName(ChangeKind kind);  // "added", ..., "type_changed"

struct ChangedPath {
  std::string path;  // "$", "$.name", "$.list[0]"
  ChangeKind kind = ChangeKind::modified;
  std::string leftType;  // "" when the side has no value
  std::string rightType;
  // JSON text of a scalar's preview (a text cut to 100 characters and "..."); nullopt for
  // objects, arrays and absent values.
  std::optional<std::string> leftValue;
  std::optional<std::string> rightValue;
};

struct ChangedPathsResult {
  std::vector<ChangedPath> paths;
  std::int64_t structureChanges = 0;
  std::int64_t valueChanges = 0;
  bool truncated = false;
};

// Empty (zero counts, not truncated) unless both bodies are JSON.
ChangedPathsResult computeChangedPaths(std::string_view baseline, std::string_view compareTo,
                                       const CompareOptions& options);

// The body with what the options ignore left out, arrays in identity order when asked, members
// sorted by name and two-space indentation; a body that is too long, not a JSON object or
// array, or unreadable comes back as it is.
std::string normalizeJsonForDiff(std::string_view body, const CompareOptions& options);

std::string formatChangedPathsText(const ChangedPathsResult& result);

// The JSON Patch operations as text with two-space indentation.
std::string toJsonPatch(const ChangedPathsResult& result);

// The last results asked for, so flipping between tabs or reopening the dialog does not walk
// the bodies again; the least recently used goes first.
class ChangedPathsMemory {
 public:
  static constexpr std::size_t capacity = 20;

  const ChangedPathsResult* find(const std::string& baselineId, const std::string& compareToId,
                                 const CompareOptions& options);
  void remember(std::string baselineId, std::string compareToId, CompareOptions options,
                ChangedPathsResult result);

 private:
  struct Entry {
    std::string baselineId;
    std::string compareToId;
    CompareOptions options;
    ChangedPathsResult result;
  };
  std::list<Entry> entries_;  // most recently used first
};

}  // namespace vorlent::engine
