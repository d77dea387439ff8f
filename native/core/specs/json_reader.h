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
// oddities it leaves to the library (a byte-order mark). The caller then asks the library,
// which reads the oddities. One difference is wanted: a number too big
// for a double (`1e400`), which the library refuses although the text is valid JSON, reads as
// infinity, as the YAML reader makes of it. When nothing is read, `failedAt` (if given) receives
// the offset of the byte where reading stopped.
std::optional<Json> readJsonFast(std::string_view text, std::size_t maxDepth,
                                 std::size_t* failedAt = nullptr);

}  // namespace vorlent::specs
