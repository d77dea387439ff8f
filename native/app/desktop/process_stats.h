#pragma once

// What the start-up measurement reports: when this process began (as the kernel saw it, so
// loading and linking count) and how much memory the window costs with all the helper
// processes the web engine starts for it.
#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace vorlent::desktop {

std::optional<double> processStartEpochMs();

struct TreeMemory {
  std::int64_t pssKiB = 0;
  int processes = 0;
};

// Proportional resident memory of `root` and every process descended from it.
TreeMemory processTreeMemory(pid_t root);

}  // namespace vorlent::desktop
