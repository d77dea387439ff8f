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

// The size in bytes of a text as UTF-8, as sizes of bodies are counted everywhere (history
// `bodySize`, the body cache, response limits). For valid UTF-8 this is its length; each
// ill-formed sequence counts as the 3 bytes of the U+FFFD that decoding puts in its place, so
// sizes match what the text takes once decoded and encoded again.
std::size_t utf8ByteLength(std::string_view text);

// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string toUtf8Lossy(std::string_view bytes);

// Unicode White_Space property.
bool isUnicodeWhiteSpace(char32_t codePoint);

// Appends the UTF-8 form of a Unicode scalar value; false, and nothing appended, for a
// surrogate or a value past U+10FFFF.
bool appendUtf8(std::string& out, char32_t codePoint);

}  // namespace vorlent::platform
