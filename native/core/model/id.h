#pragma once

#include <string>

#include "common/result.h"

namespace vorlent::model {

inline constexpr const char* noRandomSourceCode = "NO_RANDOM_SOURCE";

// A random version-4 UUID as 36 lower-case characters (8-4-4-4-12 hex digits), drawn from the
// operating system's cryptographic random source. Fails only when there is none.
Result<std::string> tryNewId();

// tryNewId() for the many callers that cannot go on without an id (reducers, tree copies). On
// a system with no cryptographic random source it prints the reason and aborts: handing out
// guessable or repeated ids would silently corrupt the store.
std::string newId();

}  // namespace vorlent::model
