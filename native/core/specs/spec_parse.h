#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "specs/spec_issue.h"

namespace vorlent::io {
class FastJsonDocument;
}

namespace vorlent::specs {

// Bounds on what one parsed document may grow to. Recursive checks walk the result, so its
// nesting is bounded; YAML aliases can repeat a node many times over, so the node count is too.
struct ParseLimits {
  std::size_t maxDepth = 200;
  std::size_t maxNodes = 2'000'000;
};

struct ParsedSpec {
  bool valid = false;
  Json data;
  Issues issues;
};

// JSON when the trimmed text starts with `{` or `[`, else lenient YAML (duplicate keys allowed,
// the later one wins). Syntax errors come as INVALID_YAML issues with a line and column.
ParsedSpec parseSpecText(std::string_view text, const ParseLimits& limits = {});

// JSON, then YAML; for the quick conversions that only need a document or nothing. A YAML
// duplicate key counts as an error when `strictYaml` is set.
struct LooseParse {
  bool ok = false;
  Json data;
  std::string error;
};
LooseParse parseJsonOrYaml(std::string_view text, bool strictYaml, const ParseLimits& limits = {});

// The fast reader's document of a JSON text that `parseJsonOrYaml` would read to the same
// values; null for any other text, which is left to that one.
std::unique_ptr<io::FastJsonDocument> readFastJson(std::string_view text,
                                                   const ParseLimits& limits = {});

}  // namespace vorlent::specs
