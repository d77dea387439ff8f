/*
 * Folds text to lower case one code point at a time and compares names by their folded forms. The
 * case rules are fixed ranges, not a locale, so they do not depend on the machine's settings.
 */
#include "store/name_match.h"

#include <cstdint>

#include "platform/utf8.h"

namespace vorlent::store {
namespace {

char32_t lowerCodePoint(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 32;  // U+00D7 is the multiplication sign
  if (c >= 0x100 && c <= 0x17F) {
    // Capitals and small letters alternate here, so parity tells them apart: U+0100 becomes U+0101
    // where capitals are even, U+0139 becomes U+013A where they are odd.
    const bool evenUpper = (c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (evenUpper && c % 2 == 0) return c + 1;
    if (oddUpper && c % 2 == 1) return c + 1;
    if (c == 0x178) return 0xFF;
    return c;
  }
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  return c;
}

}  // namespace

std::string foldCase(std::string_view text) {
  std::string out;
  // Each folded letter takes as many UTF-8 bytes as its capital, so the result needs no more room
  // than the input.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const platform::Utf8Step step = platform::decodeUtf8(text, i);
    // Only one- and two-byte sequences hold letters this folds; everything else, a broken
    // sequence included, is copied as it is.
    if (step.valid && step.length <= 2) {
      platform::appendUtf8(out, lowerCodePoint(step.codePoint));
    } else {
      out.append(text.substr(i, step.length));
    }
    i += step.length;
  }
  return out;
}

bool sameName(std::string_view a, std::string_view b) {
  // Identical bytes fold identically, so the allocations are skipped.
  if (a.size() == b.size() && a == b) return true;
  return foldCase(a) == foldCase(b);
}

}  // namespace vorlent::store
