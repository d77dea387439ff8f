#pragma once
// Value shapes that give a credential away: authorization schemes and vendor token formats.
#include <optional>
#include <string>
#include <string_view>

namespace vorlent::secrets {

// The scheme's name when the value begins with an authorization scheme word followed by white
// space, letter case ignored ("Bearer", "Basic", "Digest", "AWS4", ...).
std::optional<std::string> matchAuthScheme(std::string_view value);

// A well-formed UUID of versions 1 to 5 (variant digit 8, 9, a or b), any letter case. Random
// ids are everywhere in requests and are not credentials.
bool isWellFormedUuid(std::string_view value);

// The name of the first known token format the whole value has ("JWT", "GitHub PAT", ...);
// nothing for a well-formed UUID.
std::optional<std::string> matchKnownToken(std::string_view value);

// The lighter test the export warnings use: a credential shape at the start of the value. An
// empty value or a single variable reference never matches.
bool looksLikeCredential(std::string_view value);

}  // namespace vorlent::secrets
