/*
 * Decodes, checks, measures and repairs UTF-8 one sequence at a time. decodeUtf8 is where
 * multi-byte sequences are judged; validation, counting and lossy conversion take ASCII or its
 * verdict and move on by the length it returns. That length is at least 1 even for a broken
 * sequence, so their loops end on any input. appendUtf8 goes the other way, from a code point to
 * bytes.
 */
#include "platform/utf8.h"

namespace vorlent::platform {

namespace {

constexpr bool inRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

Utf8Step decodeUtf8(std::string_view text, std::size_t pos) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byteAt(pos);
  if (lead < 0x80) {
    return {lead, 1, true};
  }

  std::size_t continuationCount = 0;
  // Range allowed for the first continuation byte; it excludes overlong forms, surrogates and
  // code points above U+10FFFF. Later continuation bytes are always 0x80..0xBF.
  unsigned char firstLow = 0x80;
  unsigned char firstHigh = 0xBF;
  char32_t codePoint = 0;
  // 0xC0 and 0xC1 are left out because they could only spell values below 0x80 in two bytes. They,
  // stray continuation bytes and 0xF5 upwards end in the last branch as one broken byte.
  if (inRange(lead, 0xC2, 0xDF)) {
    continuationCount = 1;
    codePoint = lead & 0x1FU;
  } else if (inRange(lead, 0xE0, 0xEF)) {
    continuationCount = 2;
    codePoint = lead & 0x0FU;
    // 0xE0 0xA0 0x80 is U+0800, the first value that needs three bytes; 0xED 0x9F 0xBF is U+D7FF,
    // the last one before the surrogates.
    if (lead == 0xE0) firstLow = 0xA0;
    if (lead == 0xED) firstHigh = 0x9F;
  } else if (inRange(lead, 0xF0, 0xF4)) {
    continuationCount = 3;
    codePoint = lead & 0x07U;
    if (lead == 0xF0) firstLow = 0x90;
    if (lead == 0xF4) firstHigh = 0x8F;
  } else {
    return {0xFFFD, 1, false};
  }

  std::size_t length = 1;
  for (std::size_t i = 0; i < continuationCount; ++i) {
    const std::size_t at = pos + length;
    const unsigned char low = i == 0 ? firstLow : static_cast<unsigned char>(0x80);
    const unsigned char high = i == 0 ? firstHigh : static_cast<unsigned char>(0xBF);
    // The offending byte is not counted, so the caller decodes it afresh: 0xE2 0x82 0x41 returns
    // length 2 and the 'A' survives.
    if (at >= text.size() || !inRange(byteAt(at), low, high)) {
      return {0xFFFD, length, false};
    }
    // For 0xE2 0x82 0xAC the value grows from 0x2 to 0x82 to U+20AC.
    codePoint = (codePoint << 6U) | (byteAt(at) & 0x3FU);
    ++length;
  }
  return {codePoint, length, true};
}

bool isValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const Utf8Step step = decodeUtf8(text, pos);
    if (!step.valid) return false;
    pos += step.length;
  }
  return true;
}

std::size_t utf8ByteLength(std::string_view text) {
  constexpr std::size_t replacementSize = 3;
  std::size_t total = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = decodeUtf8(text, pos);
    // Has to agree with toUtf8Lossy: 'A' followed by 0xFF counts 1 + 3 = 4 bytes.
    total += step.valid ? step.length : replacementSize;
    pos += step.length;
  }
  return total;
}

bool isUnicodeWhiteSpace(char32_t codePoint) {
  switch (codePoint) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return codePoint >= 0x2000 && codePoint <= 0x200A;
  }
}

bool appendUtf8(std::string& out, char32_t codePoint) {
  const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
  if (codePoint < 0x80) {
    byte(codePoint);
  } else if (codePoint < 0x800) {
    // U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, that is 0xC3 0xA9.
    byte(0xC0 | (codePoint >> 6));
    byte(0x80 | (codePoint & 0x3F));
  } else if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
    // Tested before the three-byte branch, whose range would otherwise take surrogates in.
    return false;
  } else if (codePoint < 0x10000) {
    byte(0xE0 | (codePoint >> 12));
    byte(0x80 | ((codePoint >> 6) & 0x3F));
    byte(0x80 | (codePoint & 0x3F));
  } else if (codePoint <= 0x10FFFF) {
    byte(0xF0 | (codePoint >> 18));
    byte(0x80 | ((codePoint >> 12) & 0x3F));
    byte(0x80 | ((codePoint >> 6) & 0x3F));
    byte(0x80 | (codePoint & 0x3F));
  } else {
    return false;
  }
  return true;
}

std::string toUtf8Lossy(std::string_view bytes) {
  std::string out;
  // A first guess only: a lone broken byte grows from one byte to three.
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      out.push_back(bytes[pos]);
      ++pos;
      continue;
    }
    const Utf8Step step = decodeUtf8(bytes, pos);
    if (step.valid) {
      out.append(bytes.substr(pos, step.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    pos += step.length;
  }
  return out;
}

}  // namespace vorlent::platform
