/*
 * Narrows a memory range to the whole aligned huge pages inside it before advising the kernel.
 */
#include "platform/huge_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vorlent::platform {

void adviseHugePages([[maybe_unused]] const void* start, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  auto first = reinterpret_cast<std::uintptr_t>(start);
  auto begin = (first + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  auto end = (first + bytes) & ~(kHugePageBytes - 1);
  // A range without one whole aligned page leaves end at or below begin, so no call is made.
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace vorlent::platform
