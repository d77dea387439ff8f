// Decoding accepts only canonical text, so whatever decodes must encode back to the same text;
// and any bytes must survive an encode/decode round trip.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const auto decoded = vorlent::platform::base64Decode(input);
  if (decoded.ok() && vorlent::platform::base64Encode(*decoded) != input) std::abort();

  const auto roundTrip = vorlent::platform::base64Decode(vorlent::platform::base64Encode(input));
  if (!roundTrip.ok() || *roundTrip != input) std::abort();
  return 0;
}
