#include "platform/bulk_allocation.h"

#include <cstdlib>
#include <mutex>

#include "platform/huge_pages.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vorlent::platform {
namespace {

#if defined(__GLIBC__)
// glibc's documented defaults, restored when the last scope ends.
constexpr int kDefaultTopPad = 128 * 1024;
constexpr int kDefaultMmapThreshold = 128 * 1024;
// Growth step of the heap during a burst: the size class of a big document's trees.
constexpr int kBulkTopPad = 64 * 1024 * 1024;
// Setting the pad turns off glibc's own raising of the mapping threshold, so the threshold is
// raised here as well, to the ceiling glibc itself would raise it to.
constexpr int kBulkMmapThreshold = 32 * 1024 * 1024;
// Below the threshold, so the block comes from the thread's heap; smaller bursts are not worth
// the huge pages' coarser memory accounting.
constexpr std::size_t kMaxPrimedBytes = 30U * 1024 * 1024;
constexpr std::size_t kMinPrimedBytes = 4U * 1024 * 1024;

// Takes a block of the burst's size from the calling thread's heap and gives it back: the heap
// grows by that much in one step, and the pad keeps the room mapped for what follows. The advice
// stays on the room after the block is freed.
void primeHeap(std::size_t bytes) {
  if (bytes < kMinPrimedBytes) return;
  bytes = bytes > kMaxPrimedBytes ? kMaxPrimedBytes : bytes;
  void* block = std::malloc(bytes);  // NOLINT(cppcoreguidelines-no-malloc): freed just below
  if (block == nullptr) return;
  adviseHugePages(block, bytes);
  std::free(block);  // NOLINT(cppcoreguidelines-no-malloc)
}
#endif

struct OpenScopes {
  std::mutex mutex;
  int count = 0;
};

OpenScopes& openScopes() {
  static OpenScopes scopes;
  return scopes;
}

}  // namespace

BulkAllocationScope::BulkAllocationScope([[maybe_unused]] std::size_t expectedBytes) {
  auto& scopes = openScopes();
  std::lock_guard lock(scopes.mutex);
  if (scopes.count++ > 0) return;
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kBulkMmapThreshold);
  mallopt(M_TOP_PAD, kBulkTopPad);
  primeHeap(expectedBytes);
#endif
}

BulkAllocationScope::~BulkAllocationScope() {
  auto& scopes = openScopes();
  std::lock_guard lock(scopes.mutex);
  if (--scopes.count > 0) return;
#if defined(__GLIBC__)
  mallopt(M_TOP_PAD, kDefaultTopPad);
  mallopt(M_MMAP_THRESHOLD, kDefaultMmapThreshold);
#endif
}

}  // namespace vorlent::platform
