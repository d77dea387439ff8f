#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "specs/spec_issue.h"

namespace vorlent::specs {

struct YamlError {
  std::string message;
  std::optional<IssueLocation> location;
};

struct YamlToJson {
  bool ok = false;
  Json value;
  YamlError error;
};

// Reads the first YAML document into JSON values: plain scalars resolved by the YAML 1.2 core
// schema (null, booleans, integers, floats), quoted and tagged-string scalars as text.
// Nesting deeper than `maxDepth` or more than `maxNodes` nodes after alias expansion fails.
YamlToJson yamlToJson(std::string_view text, bool rejectDuplicateKeys, std::size_t maxDepth,
                      std::size_t maxNodes);

}  // namespace vorlent::specs
