#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace vorlent::platform {

// Standard alphabet, always padded.
std::string base64Encode(std::string_view bytes);

// Accepts only canonical text: standard alphabet, length a multiple of four, at most two `=`
// at the very end, and no set bits below the last full byte. The error text names the fault.
Result<std::string> base64Decode(std::string_view text);

}  // namespace vorlent::platform
