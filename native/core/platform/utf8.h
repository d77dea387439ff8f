#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorlent::platform {

// One step of UTF-8 decoding. For a well-formed sequence `length` is its byte count; for an
// ill-formed one it is the length of the maximal subpart, so callers that substitute U+FFFD
// produce one replacement character per broken sequence, as other UTF-8 consumers do.
struct Utf8Step {
  char32_t codePoint = 0;
  std::size_t length = 0;
  bool valid = false;
};

// Decodes the sequence starting at `pos` (which must be < text.size()).
Utf8Step decodeUtf8(std::string_view text, std::size_t pos);

bool isValidUtf8(std::string_view text);

// Unicode White_Space property.
bool isUnicodeWhiteSpace(char32_t codePoint);

// Appends the UTF-8 form of a Unicode scalar value; false, and nothing appended, for a
// surrogate or a value past U+10FFFF.
bool appendUtf8(std::string& out, char32_t codePoint);

}  // namespace vorlent::platform
