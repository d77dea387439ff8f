#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/spec_summary.h"
#include "store/slice.h"

namespace vorlent::store {

// The summary records live with the other records; the slice lists them.
using model::SpecEngine;
using model::SpecSource;
using model::SpecStatusCounts;
using model::SpecSummary;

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
