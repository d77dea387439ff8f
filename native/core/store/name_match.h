#pragma once

// Names that must be unique (collections, siblings in a tree, environments) are compared
// without regard to letter case.
#include <string>
#include <string_view>

namespace vorlent::store {

// The text in lower case: ASCII and the cased letters of Latin-1, Latin Extended-A, Greek and
// Cyrillic; everything else, including ill-formed UTF-8, is kept byte for byte.
std::string foldCase(std::string_view text);

bool sameName(std::string_view a, std::string_view b);

}  // namespace vorlent::store
