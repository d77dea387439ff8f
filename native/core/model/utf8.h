#pragma once

#include <cstddef>
#include <string_view>

namespace vorlent::model {

// The size in bytes of a text as UTF-8, as sizes of bodies are counted everywhere (history
// `bodySize`, the body cache, response limits). For valid UTF-8 this is its length; each
// ill-formed sequence counts as the 3 bytes of the U+FFFD that decoding puts in its place.
std::size_t utf8ByteLength(std::string_view text);

}  // namespace vorlent::model
