/*
 * Asks the platform decoder for one step, then turns one-byte and invalid steps into 0.
 */
#include "specs/utf8_sequence.h"

#include "platform/utf8.h"

namespace vorlent::specs {

std::size_t utf8SequenceLength(std::string_view text, std::size_t pos) {
  const platform::Utf8Step step = platform::decodeUtf8(text, pos);
  return step.valid && step.length > 1 ? step.length : 0;
}

}  // namespace vorlent::specs
