#pragma once

// What the explorer lists about one imported API description: where it came from, when, and how
// many of its operations are ready. The operations themselves live in the description's index
// file.
#include <cstdint>
#include <optional>
#include <string>

#include "model/json_fwd.h"

namespace vorlent::model {

// Where an imported specification came from.
struct SpecSource {
  std::string type;                         // "paste", "file" or "url"
  std::optional<std::string> ref;           // the absolute path or the URL as entered
  std::optional<std::string> originalName;  // for a file: its name

  bool operator==(const SpecSource&) const = default;
};

struct SpecEngine {
  std::string producer = "ts";
  bool largeSpecMode = false;

  bool operator==(const SpecEngine&) const = default;
};

struct SpecStatusCounts {
  std::int64_t ready = 0;
  std::int64_t warning = 0;
  std::int64_t blocked = 0;
  std::int64_t total = 0;

  bool operator==(const SpecStatusCounts&) const = default;
};

// One imported specification as the explorer lists it; the operations live in its index file.
struct SpecSummary {
  std::string id;
  std::string displayName;
  std::string version;
  SpecSource source;
  std::string importedAt;  // ISO 8601
  std::int64_t indexVersion = 1;
  SpecEngine engine;
  std::string indexPath;  // "spec-index/<id>.json"
  SpecStatusCounts counts;
  std::int64_t operationCount = 0;
  std::int64_t tagCount = 0;

  bool operator==(const SpecSummary&) const = default;
};

// NOLINTBEGIN(readability-identifier-naming): the JSON library looks these up by name
void to_json(ordered_json& json, const SpecSource& source);
void to_json(ordered_json& json, const SpecEngine& engine);
void to_json(ordered_json& json, const SpecStatusCounts& counts);
void to_json(ordered_json& json, const SpecSummary& summary);
// NOLINTEND(readability-identifier-naming)

}  // namespace vorlent::model
