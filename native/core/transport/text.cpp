/*
 * Folds, compares and trims byte strings. Case folding works on single bytes and changes only A to
 * Z, so UTF-8 sequences pass through intact. `trim` steps over whole code points from both ends
 * and stops at the first one that is not white space or not well formed; the views it and
 * `trimHttpSpace` return point into the caller's text, which must outlive them.
 */
#include "transport/text.h"

#include <algorithm>

#include "platform/utf8.h"

namespace vorlent::transport::text {

namespace {

bool isTrimmable(char32_t codePoint) {
  return codePoint == 0xFEFF || platform::isUnicodeWhiteSpace(codePoint);
}

// The length of the well-formed sequence ending just before `end`, or 0 when the bytes there do
// not end one.
std::size_t sequenceBefore(std::string_view text, std::size_t end) {
  // Tries one to four bytes back and accepts a start only if the sequence decoded there ends
  // exactly at `end`. For "a" followed by a stray 0x80, length 1 is invalid and length 2 decodes
  // just the "a", so the result is 0.
  for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
    const platform::Utf8Step step = platform::decodeUtf8(text, end - length);
    if (step.valid && step.length == length) return length;
  }
  return 0;
}

}  // namespace

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string toLowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
  return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool containsIgnoreCase(std::string_view text, std::string_view needle) {
  // For an empty needle `std::search` returns `text.begin()`, which equals `end()` when the text
  // is empty too and would read as not found.
  if (needle.empty()) return true;
  const auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                              [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
  return it != text.end();
}

bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const platform::Utf8Step step = platform::decodeUtf8(text, begin);
    if (!step.valid || !isTrimmable(step.codePoint)) break;
    begin += step.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t length = sequenceBefore(text, end);
    // A malformed tail is kept, like a malformed byte at the front.
    if (length == 0) break;
    const platform::Utf8Step step = platform::decodeUtf8(text, end - length);
    if (!isTrimmable(step.codePoint)) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

std::string_view trimHttpSpace(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t begin = 0;
  while (begin < text.size() && isSpace(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && isSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace vorlent::transport::text
