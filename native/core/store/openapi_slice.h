#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/slice.h"

namespace vorlent::store {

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

struct OperationFilters {
  std::vector<std::string> methods;
  std::optional<std::string> tag;
  bool showDeprecated = true;

  bool operator==(const OperationFilters&) const = default;
};

struct OpenApiState {
  std::vector<SpecSummary> specs;
  std::optional<std::string> activeSpecId;
  std::optional<std::string> selectedOperationId;
  OperationFilters filters;

  bool operator==(const OpenApiState&) const = default;
};

// NOLINTBEGIN(readability-identifier-naming): the JSON library looks these up by name
void to_json(Json& json, const SpecSource& source);
void to_json(Json& json, const SpecEngine& engine);
void to_json(Json& json, const SpecStatusCounts& counts);
void to_json(Json& json, const SpecSummary& summary);
void to_json(Json& json, const OperationFilters& filters);
void to_json(Json& json, const OpenApiState& state);
// NOLINTEND(readability-identifier-naming)

// A summary needs a non-empty `id`; other absent members take their defaults.
std::optional<SpecSummary> readSpecSummary(const Json& json);

class OpenApiSlice : public TypedSlice<OpenApiState> {
 public:
  OpenApiSlice();

  [[nodiscard]] std::string_view key() const override { return "openapi"; }

 protected:
  bool restore(const Json& stored) override;
};

}  // namespace vorlent::store
