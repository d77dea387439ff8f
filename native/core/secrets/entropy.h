#pragma once
// The last-resort detector: long values with the character spread of random keys.
#include <string_view>

namespace vorlent::secrets {

// Shannon entropy in bits per character over the value's character frequencies; 0 when empty.
double shannonEntropy(std::string_view value);

// Whether a trimmed value looks random enough to be a credential of unknown kind: 20 or more
// characters, not a web address, not punctuation alone, not a UUID, above 4.5 bits a character.
bool looksRandom(std::string_view value);

}  // namespace vorlent::secrets
