// Any bytes read as a collection, an environment or a history entry either fail with an error
// or give a record that writes out stably: writing, reading back and writing again must give
// the same text. Reading never throws and never runs out of stack.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "model/collection.h"
#include "model/environment.h"
#include "model/history.h"

namespace {

using vorlent::Result;
using vorlent::model::ordered_json;

template <typename T>
void checkStable(const ordered_json& input, Result<T> (*parse)(const ordered_json&)) {
  const Result<T> first = parse(input);
  if (!first.ok()) {
    if (first.message().empty()) std::abort();
    return;
  }
  const std::string written = ordered_json(first.value()).dump();
  const ordered_json reparsed = ordered_json::parse(written, nullptr, false);
  if (reparsed.is_discarded()) std::abort();
  const Result<T> second = parse(reparsed);
  if (!second.ok()) std::abort();
  if (!(second.value() == first.value())) std::abort();
  if (ordered_json(second.value()).dump() != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ordered_json input = ordered_json::parse(text, nullptr, false);
  if (input.is_discarded()) return 0;
  checkStable(input, vorlent::model::parseCollection);
  checkStable(input, vorlent::model::parseEnvironment);
  checkStable(input, vorlent::model::parseHistoryEntry);
  return 0;
}
