#pragma once

// The replies a send ends with when there is no ordinary response to hand over: failures
// (status 0, a JSON body with `error` and `hint`) and bodies withheld as too large.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/response.h"

namespace vorlent::transport {

inline constexpr std::int64_t kTextBodyLimit = 20LL * 1024 * 1024;
inline constexpr std::int64_t kBinaryBodyLimit = 50LL * 1024 * 1024;

// The advice shown under a failure, chosen by what its text mentions.
std::optional<std::string> hintFor(std::string_view error);

// A failure: `size_bytes` counts the error text alone.
model::ResponseRecord errorReply(std::string_view error, std::int64_t timeMs);

// The time limit ran out before the response was final.
model::ResponseRecord timeoutReply(std::int64_t timeoutMs, std::int64_t timeMs);

// The standard reason phrase of an HTTP status ("Not Found" for 404), or "" for a code without
// one: the reply record keeps the status number only.
std::string_view statusText(std::int64_t status);

// "Response too large (X MB). Maximum allowed: Y MB for binary|text responses."
std::string truncatedReason(std::int64_t sizeBytes, bool binary);

}  // namespace vorlent::transport
