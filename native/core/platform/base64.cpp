/*
 * Converts between bytes and Base64 text, both ways through one alphabet: encoding indexes it
 * directly, decoding uses a reverse table built from it at compile time. Decoding checks the whole
 * text first, in the order characters, length, padding, unused bits, and only then produces
 * output, so the decoding loop needs no error path.
 */
#include "platform/base64.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorlent::platform {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    // The cast keeps the index in 0 to 255 where char is signed.
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecodeTable = makeDecodeTable();

// Error texts travel to the page as JSON, so a byte that is not printable ASCII is shown as an
// escape instead of being copied into the message.
std::string describeByte(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  if (value >= 0x20 && value < 0x7F) {
    return std::string("'") + byte + "'";
  }
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out = "byte 0x";
  out.push_back(kHex[value >> 4U]);
  out.push_back(kHex[value & 0x0FU]);
  return out;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto byteAt = [&](std::size_t at) -> std::uint32_t {
    return static_cast<unsigned char>(bytes[at]);
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (byteAt(i) << 16U) | (byteAt(i + 1) << 8U) | byteAt(i + 2);
    out.push_back(kAlphabet[(group >> 18U) & 0x3FU]);
    out.push_back(kAlphabet[(group >> 12U) & 0x3FU]);
    out.push_back(kAlphabet[(group >> 6U) & 0x3FU]);
    out.push_back(kAlphabet[group & 0x3FU]);
  }
  const std::size_t rest = bytes.size() - i;
  // One left-over byte fills two characters, the second padded with zero bits: "M" (77) splits
  // into 19 and 16, giving "TQ==".
  if (rest == 1) {
    const std::uint32_t group = byteAt(i) << 16U;
    out.push_back(kAlphabet[(group >> 18U) & 0x3FU]);
    out.push_back(kAlphabet[(group >> 12U) & 0x3FU]);
    out.append("==");
  } else if (rest == 2) {
    const std::uint32_t group = (byteAt(i) << 16U) | (byteAt(i + 1) << 8U);
    out.push_back(kAlphabet[(group >> 18U) & 0x3FU]);
    out.push_back(kAlphabet[(group >> 12U) & 0x3FU]);
    out.push_back(kAlphabet[(group >> 6U) & 0x3FU]);
    out.push_back('=');
  }
  return out;
}

Result<std::string> base64Decode(std::string_view text) {
  // Padding is the trailing run of '='; any '=' before it is a misplaced character.
  std::size_t padding = 0;
  while (padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  const std::size_t dataLength = text.size() - padding;
  // Runs before the length check, so a stray character is reported with its offset even when the
  // length is wrong too. In "A=BC" the '=' is not trailing and is reported at offset 1.
  for (std::size_t i = 0; i < dataLength; ++i) {
    if (kDecodeTable[static_cast<unsigned char>(text[i])] == kInvalid) {
      return Result<std::string>::failure("Invalid character " + describeByte(text[i]) +
                                          " at offset " + std::to_string(i));
    }
  }
  if (text.size() % 4 != 0) {
    return Result<std::string>::failure("Invalid length");
  }
  if (padding > 2) {
    return Result<std::string>::failure("Invalid padding");
  }

  // With one '=' the last data character carries 2 unused bits, with two '=' it carries 4;
  // canonical text leaves them zero.
  if (padding > 0) {
    // Cannot wrap: a length that is a multiple of four with one or two '=' leaves at least two
    // data characters.
    const std::size_t last = dataLength - 1;
    const std::uint8_t unusedMask = padding == 1 ? 0x03 : 0x0F;
    // "TR==" is refused: R is 17, and 17 & 0x0F leaves 1.
    if ((kDecodeTable[static_cast<unsigned char>(text[last])] & unusedMask) != 0) {
      return Result<std::string>::failure("Invalid last character " + describeByte(text[last]) +
                                          " at offset " + std::to_string(last));
    }
  }

  std::string out;
  out.reserve(dataLength / 4 * 3 + 2);
  std::uint32_t accumulator = 0;
  unsigned bits = 0;
  for (std::size_t i = 0; i < dataLength; ++i) {
    // Bits shifted off the top belong to bytes already written, so the accumulator is never
    // cleared.
    accumulator = (accumulator << 6U) | kDecodeTable[static_cast<unsigned char>(text[i])];
    bits += 6;
    // For "TQ==" the 12 bits hold 1232; shifting out the 4 spare bits gives 77, "M". Spare bits
    // left at the end are dropped.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((accumulator >> bits) & 0xFFU));
    }
  }
  return out;
}

}  // namespace vorlent::platform
