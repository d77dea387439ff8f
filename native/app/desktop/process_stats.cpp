#include "desktop/process_stats.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vorlent::desktop {

namespace {

// Fields of /proc/<pid>/stat after the command name, which may itself hold blanks and ')'.
std::vector<std::string> statFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return {};
  const auto close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(line.substr(close + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;  // fields[0] is the state (field 3 of the file)
}

// Proportional set size: a shared library's pages count once across the tree, not once per
// process that maps them, so the sum is what the window really costs.
std::int64_t pssKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Pss:", 0) == 0) return std::stoll(line.substr(4));
  }
  return 0;
}

}  // namespace

std::optional<double> processStartEpochMs() {
  const auto fields = statFields(getpid());
  if (fields.size() < 20) return std::nullopt;
  const double ticks = std::stod(fields[19]);  // field 22: start time in clock ticks after boot
  std::ifstream stat("/proc/stat");
  for (std::string line; std::getline(stat, line);) {
    if (line.rfind("btime ", 0) == 0) {
      const double bootSeconds = std::stod(line.substr(6));
      const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
      return (bootSeconds + ticks / hz) * 1000.0;
    }
  }
  return std::nullopt;
}

TreeMemory processTreeMemory(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    const auto fields = statFields(pid);
    if (fields.size() > 1) children.emplace(static_cast<pid_t>(std::stol(fields[1])), pid);
  }
  TreeMemory total;
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    total.pssKiB += pssKiB(pid);
    ++total.processes;
    const auto [first, last] = children.equal_range(pid);
    for (auto it = first; it != last; ++it) pending.push_back(it->second);
  }
  return total;
}

}  // namespace vorlent::desktop
