#pragma once

#include <cstddef>
#include <string_view>

namespace vorlent::specs {

// Length of the well-formed UTF-8 sequence at `pos` (by the ranges the JSON library accepts),
// or 0 when the bytes there do not form one.
std::size_t utf8SequenceLength(std::string_view text, std::size_t pos);

}  // namespace vorlent::specs
