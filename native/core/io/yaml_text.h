#pragma once

// YAML read strictly into JSON values, for documents that may come as either.
#include <optional>
#include <string_view>

#include "io/json_text.h"

namespace vorlent::io {

// The first document of the text as JSON, or nothing when it is not YAML, repeats a key in any
// mapping, uses a key that is not a scalar, nests deeper than the import bound or expands (through
// aliases) beyond a size no real document reaches. Plain scalars are typed by the YAML 1.2 core
// schema (null, booleans, integers, floats); quoted ones stay text.
std::optional<Json> parseYamlText(std::string_view text);

}  // namespace vorlent::io
