/*
 * Text is percent-encoded and decoded one byte at a time. Encoding asks a single predicate which
 * bytes stay as they are. The strict and the loose decoder share the escape reader and the
 * handling of "+", and differ in what a malformed escape does: the first gives up, the second
 * copies it through.
 */
#include "platform/percent.h"

#include "platform/text.h"
#include "platform/utf8.h"

namespace vorlent::platform {

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

bool isAsciiAlphanumeric(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Bytes from 0x80 up are in no set, so "é" is written as %C3%A9.
bool keeps(PercentSet set, unsigned char c) {
  if (isAsciiAlphanumeric(c)) return true;
  switch (set) {
    case PercentSet::Component:
      return std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
    case PercentSet::FilePath:
      return std::string_view("-._~/").find(static_cast<char>(c)) != std::string_view::npos;
    case PercentSet::Form:
      return std::string_view("*-._").find(static_cast<char>(c)) != std::string_view::npos;
  }
  return false;
}

// The byte an escape at `at` spells, or -1 when there is no well-formed escape there.
int escapeAt(std::string_view text, std::size_t at) {
  // Both digits must lie inside the text: in "a%4" the second would be at index 3, past the end.
  if (text[at] != '%' || at + 2 >= text.size()) return -1;
  const int high = hexDigitValue(text[at + 1]);
  const int low = hexDigitValue(text[at + 2]);
  // "%2F" gives 2 * 16 + 15 = 47, the slash.
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

char plainByte(char c, PlusSign plus) {
  return c == '+' && plus == PlusSign::Space ? ' ' : c;
}

}  // namespace

std::string percentEncode(std::string_view text, PercentSet set) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Unsigned, because a negative char would give a wrong table index after the shift.
    const auto byte = static_cast<unsigned char>(c);
    if (keeps(set, byte)) {
      out.push_back(c);
    } else if (c == ' ' && set == PercentSet::Form) {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHexDigits[byte >> 4U]);
      out.push_back(kHexDigits[byte & 0x0FU]);
    }
  }
  return out;
}

std::optional<std::string> percentDecode(std::string_view text, PlusSign plus) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(plainByte(text[i], plus));
      continue;
    }
    const int byte = escapeAt(text, i);
    if (byte < 0) return std::nullopt;
    out.push_back(static_cast<char>(byte));
    // The digits are skipped and the output is not scanned again, so "%2541" becomes "%41", not
    // "A".
    i += 2;
  }
  // Checked on the whole result, as one character may span several escapes.
  if (!isValidUtf8(out)) return std::nullopt;
  return out;
}

std::string percentDecodeOrKeep(std::string_view text, PlusSign plus) {
  if (auto decoded = percentDecode(text, plus)) return std::move(*decoded);
  return std::string(text);
}

std::string percentDecodeLoose(std::string_view text, PlusSign plus) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // After a malformed escape only the "%" is copied and scanning resumes at the next byte, so
    // "%%41" becomes "%A".
    const int byte = text[i] == '%' ? escapeAt(text, i) : -1;
    if (byte < 0) {
      out.push_back(plainByte(text[i], plus));
      continue;
    }
    out.push_back(static_cast<char>(byte));
    i += 2;
  }
  return out;
}

}  // namespace vorlent::platform
