#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "specs/spec_issue.h"

namespace vorlent::specs {

// Reads strict JSON straight into the document tree, several times faster than the JSON
// library's own parser on big documents. Gives the very value the library would give (numbers
// of the same kind, duplicate keys keeping their first place and their last value), or nothing
// for text it does not take: syntax errors, nesting deeper than `maxDepth`, and the rare
// oddities it leaves to the library (a number out of range, a byte-order mark). The caller then
// asks the library, which reads the oddities or explains the error.
std::optional<Json> readJsonFast(std::string_view text, std::size_t maxDepth);

}  // namespace vorlent::specs
