#pragma once

#include <cstddef>
#include <string_view>

namespace vorlent::specs {

// Length of the well-formed multi-byte UTF-8 sequence at `pos`, or 0 when the bytes there do
// not form one (an ASCII byte included). The ranges are the platform decoder's, which are the
// ones the JSON library accepts.
std::size_t utf8SequenceLength(std::string_view text, std::size_t pos);

}  // namespace vorlent::specs
