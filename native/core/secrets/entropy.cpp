/*
 * Judges by the spread of its characters whether a value looks like a random key. looksRandom
 * first rules out short values, web addresses, filler and UUIDs, and only then compares
 * shannonEntropy with the threshold.
 */
#include "secrets/entropy.h"

#include <cmath>
#include <map>

#include "platform/text.h"
#include "secrets/patterns.h"
#include "secrets/text.h"

namespace vorlent::secrets {
namespace {

constexpr std::size_t kMinLength = 20;
// n characters reach at most log2(n) bits, when all differ: 22 give about 4.46 and 23 about 4.52,
// so shorter values cannot pass.
constexpr double kMinBitsPerCharacter = 4.5;

bool isFiller(std::string_view character) {
  if (character.size() != 1) return false;
  switch (character[0]) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '\f':
    case '\v':
    case '.':
    case ',':
    case ';':
    case ':':
    case '!':
    case '?':
    case '-':
      return true;
    default:
      return false;
  }
}

bool beginsWithWebScheme(std::string_view value) {
  const std::string head = platform::toLowerAscii(value.substr(0, 8));
  return head.starts_with("http://") || head.starts_with("https://");
}

}  // namespace

double shannonEntropy(std::string_view value) {
  const auto chars = characters(value);
  if (chars.empty()) return 0.0;
  std::map<std::string_view, std::size_t> counts;
  for (const auto c : chars) ++counts[c];
  const auto total = static_cast<double>(chars.size());
  double bits = 0.0;
  for (const auto& [c, count] : counts) {
    const double p = static_cast<double>(count) / total;
    // "aabb" has two characters with p = 0.5 each, adding 0.5 twice: 1 bit.
    bits -= p * std::log2(p);
  }
  return bits;
}

bool looksRandom(std::string_view value) {
  const auto chars = characters(value);
  if (chars.size() < kMinLength || beginsWithWebScheme(value)) return false;
  bool onlyFiller = true;
  for (const auto c : chars) {
    if (!isFiller(c)) {
      onlyFiller = false;
      break;
    }
  }
  if (onlyFiller || isWellFormedUuid(value)) return false;
  return shannonEntropy(value) > kMinBitsPerCharacter;
}

}  // namespace vorlent::secrets
