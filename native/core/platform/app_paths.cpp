/*
 * Takes the data folder from the first source that applies. An environment value that is unset,
 * empty or relative counts as absent and falls through to the next source, while an unusable
 * override fails at once. Nothing is cached, so each call reads the environment again.
 */
#include "platform/app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace vorlent::platform {

namespace {

using PathResult = Result<std::filesystem::path>;

std::optional<std::string> absoluteEnv(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read once at call
  // An empty value fails this test too, as its first character is the terminator.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

// HOME may be unset for services started without a login environment; the account database
// still knows the home folder then.
std::optional<std::string> homeDirectory() {
  if (auto home = absoluteEnv("HOME")) return home;
  long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system states no limit, and the buffer still needs a size.
  if (bufferSize <= 0) bufferSize = 16384;
  std::vector<char> buffer(static_cast<std::size_t>(bufferSize));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return std::nullopt;
  }
  // pw_dir points into the local buffer, so the text is copied out before that is freed.
  return std::string(found->pw_dir);
}

}  // namespace

Result<std::filesystem::path> appDataDir(const std::optional<std::string>& overrideDir) {
  if (overrideDir) {
    if (overrideDir->empty()) {
      return PathResult::failure("Failed to get app data directory: the override is empty");
    }
    std::error_code error;
    // A relative override is resolved against the current working directory.
    auto absolute = std::filesystem::absolute(*overrideDir, error);
    if (error) return PathResult::failure("Failed to get app data directory: " + error.message());
    return absolute;
  }
  if (auto dataHome = absoluteEnv("XDG_DATA_HOME")) {
    return std::filesystem::path(*dataHome) / kAppIdentifier;
  }
  if (auto home = homeDirectory()) {
    return std::filesystem::path(*home) / ".local" / "share" / kAppIdentifier;
  }
  return PathResult::failure(
      "Failed to get app data directory: no home directory is known for this user");
}

}  // namespace vorlent::platform
