// The environment files of a workspace folder are edited by hand and merged by version control:
// the reader must take any text, and what it reads must survive being written and read again.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/folder_format.h"

namespace {

vorlent::model::Environment environmentOf(const vorlent::model::TextMap& variables) {
  std::vector<vorlent::model::Variables::Entry> entries;
  for (const auto& [name, value] : variables) entries.emplace_back(name, value);
  vorlent::model::Environment environment;
  environment.id = "fuzz";
  environment.name = "Fuzz";
  environment.variables = vorlent::model::Variables(std::move(entries));
  return environment;
}

std::vector<std::string> namesOf(const vorlent::model::TextMap& variables) {
  std::vector<std::string> names;
  for (const auto& entry : variables) names.push_back(entry.first);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorlent::workspace;  // NOLINT(google-build-using-namespace)
  const std::string_view text(reinterpret_cast<const char*>(data), size);  // NOLINT
  const std::string now =
      stampText(std::chrono::system_clock::time_point(std::chrono::milliseconds(1714555800000)));

  const vorlent::model::TextMap read = parseEnvironmentFile(text);
  // Writing may put a credential's reference in place of its value, but every variable stays,
  // and a second round changes nothing more.
  const vorlent::model::TextMap once =
      parseEnvironmentFile(environmentFileText(environmentOf(read), now, WriteKind::Full));
  if (namesOf(once) != namesOf(read)) std::abort();
  const vorlent::model::TextMap twice =
      parseEnvironmentFile(environmentFileText(environmentOf(once), now, WriteKind::Full));
  if (twice != once) std::abort();
  return 0;
}
