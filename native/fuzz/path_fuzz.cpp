// Joining must never crash, never produce invalid UTF-8, never let a component climb out with
// "..", and resolveChild must always answer a path under the root.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/path_commands.h"
#include "platform/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string root = provider.ConsumeRandomLengthString(64);
  std::vector<std::string> parts;
  const std::size_t count = provider.ConsumeIntegralInRange<std::size_t>(0, 8);
  for (std::size_t i = 0; i < count && provider.remaining_bytes() > 0; ++i) {
    parts.push_back(provider.ConsumeRandomLengthString(32));
  }

  const auto joined = vorlent::platform::joinPath(root, parts);
  const auto resolved = vorlent::platform::resolveChild(root, parts);
  if (joined.ok() != resolved.ok()) std::abort();
  if (!resolved.ok()) return 0;

  if (*joined != *resolved) std::abort();
  if (!vorlent::platform::isValidUtf8(*resolved)) std::abort();
  if (!resolved->starts_with(vorlent::platform::toUtf8Lossy(root))) std::abort();
  if (resolved->find("..") != std::string::npos &&
      vorlent::platform::toUtf8Lossy(root).find("..") == std::string::npos) {
    std::abort();
  }
  return 0;
}
