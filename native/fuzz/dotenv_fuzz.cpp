// `.env` files are read from anywhere: the reader must never crash or hang, and whatever it
// reads must come back unchanged through the writer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "io/dotenv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorlent::io;  // NOLINT(google-build-using-namespace)
  const std::string_view text(reinterpret_cast<const char*>(data), size);  // NOLINT

  (void)isDotenv(text);
  const vorlent::model::TextMap variables = parseDotenv(text);
  if (parseDotenv(serializeDotenv(variables)) != variables) std::abort();
  (void)mergeVariables(variables, variables, size % 2 == 0);
  return 0;
}
