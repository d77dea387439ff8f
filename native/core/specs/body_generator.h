#pragma once

#include <optional>
#include <string>
#include <vector>

#include "specs/operation_render.h"

namespace vorlent::specs {

// Limits of generated request bodies.
inline constexpr std::size_t kBodyMaxDepth = 4;
inline constexpr std::size_t kBodyMaxProperties = 50;

// Collects what a generated body introduces.
struct BodyCollector {
  std::vector<MissingVariable> variables;
  std::vector<RenderWarning> warnings;
};

// The JSON body text for a normalised schema (nullptr: none given): required fields only,
// leaves as `{{field_path}}` placeholders or their first enum value.
std::string generateJsonBody(const Json* schema, BodyCollector& collector);

// Rows for a form body: every property, enabled when required.
std::vector<model::KeyValueRow> generateFormRows(const Json* schema, BodyCollector& collector);

// "items[0].id" -> "items_0_id".
std::string placeholderName(std::string_view fieldPath);

}  // namespace vorlent::specs
