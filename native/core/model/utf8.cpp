#include "model/utf8.h"

#include <cstdint>

namespace vorlent::model {

// Follows the decoder of the WHATWG Encoding Standard: a maximal ill-formed subpart becomes one
// U+FFFD, and the byte that broke a sequence starts the next one. Sizes then match what the
// text would take once decoded and encoded again.
std::size_t utf8ByteLength(std::string_view text) {
  constexpr std::size_t replacementSize = 3;
  std::size_t total = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    if (lead < 0x80) {
      total += 1;
      ++i;
      continue;
    }
    std::size_t needed = 0;
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;  // nothing past U+10FFFF
    } else {
      total += replacementSize;
      ++i;
      continue;
    }
    std::size_t seen = 0;
    while (seen < needed && i + 1 + seen < n) {
      const auto next = static_cast<std::uint8_t>(text[i + 1 + seen]);
      if (next < lower || next > upper) break;
      lower = 0x80;
      upper = 0xBF;
      ++seen;
    }
    if (seen == needed) {
      total += needed + 1;  // 2, 3 or 4 bytes, as the code point needs
    } else {
      total += replacementSize;
    }
    i += 1 + seen;
  }
  return total;
}

}  // namespace vorlent::model
