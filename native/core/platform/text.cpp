#include "platform/text.h"

#include <algorithm>

#include "platform/utf8.h"

namespace vorlent::platform {

namespace {

bool isUtf8Continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

bool isTrimmable(char32_t codePoint) {
  return codePoint == 0xFEFF || isUnicodeWhiteSpace(codePoint);
}

template <typename IsSpace>
std::string_view trimBytes(std::string_view text, IsSpace isSpace) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Utf8Step step = decodeUtf8(text, begin);
    if (!step.valid || !isTrimmable(step.codePoint)) break;
    begin += step.length;
  }
  // The end is found walking backwards, so a big text costs only its trailing space. A forward
  // walk starts a step at every byte that is not a continuation byte (no step ever swallows one),
  // so the last step starts at the last such byte among the final four, and is trimmed only when
  // it is a whole, valid, trimmable sequence that reaches the end.
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && isUtf8Continuation(text[start])) --start;
    const Utf8Step step = decodeUtf8(text, start);
    if (!step.valid || start + step.length != end || !isTrimmable(step.codePoint)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimAsciiSpace(std::string_view text) {
  return trimBytes(text, isAsciiSpace);
}

std::string_view trimAsciiSpaceEnd(std::string_view text) {
  while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool isJsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimJsonSpace(std::string_view text) {
  return trimBytes(text, isJsonSpace);
}

bool isHttpSpace(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimHttpSpace(std::string_view text) {
  return trimBytes(text, isHttpSpace);
}

char toLowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char toUpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string toLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = toLowerAscii(c);
  return out;
}

std::string toUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = toUpperAscii(c);
  return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return toLowerAscii(x) == toLowerAscii(y);
         });
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool containsIgnoreCase(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  const auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                              [](char x, char y) { return toLowerAscii(x) == toLowerAscii(y); });
  return it != text.end();
}

bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace vorlent::platform
