#include "platform/bulk_allocation.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>

#include "platform/huge_pages.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vorlent::platform {
namespace {

#if defined(__GLIBC__)
// glibc's documented default, restored when the last scope ends.
constexpr int kDefaultTopPad = 128 * 1024;
// Growth step of the heap during a burst: the size class of a big document's trees.
constexpr int kBulkTopPad = 64 * 1024 * 1024;
// Buffers up to this size come from the heap from the start, instead of each new larger size
// being mapped (and its pages faulted) on its own first. It is the ceiling glibc's moving
// threshold rises to after big buffers are freed; once set, glibc no longer moves it, so it stays
// after the burst: later big buffers behave as in a process that has already seen a big one.
constexpr int kBulkMmapThreshold = 32 * 1024 * 1024;
// Blocks under the threshold come from the thread's heap; smaller bursts are not worth the huge
// pages' coarser memory accounting.
constexpr std::size_t kPrimingBlockBytes = 30U * 1024 * 1024;
constexpr std::size_t kPrimingBlocks = 2;
constexpr std::size_t kMinPrimedBytes = 4U * 1024 * 1024;

// Takes blocks of the burst's size from the calling thread's heap and gives them back: the heap
// grows by that much in a step or two instead of a page at a time (a thread's heap grows by what
// each request lacks), and the pad keeps the room mapped for what follows. The advice stays on
// the room after the blocks are freed.
void primeHeap(std::size_t bytes) {
  if (bytes < kMinPrimedBytes) return;
  std::array<void*, kPrimingBlocks> blocks{};
  for (auto& block : blocks) {
    if (bytes == 0) break;
    std::size_t size = std::min(bytes, kPrimingBlockBytes);
    block = std::malloc(size);  // NOLINT(cppcoreguidelines-no-malloc): freed just below
    if (block == nullptr) break;
    adviseHugePages(block, size);
    bytes -= size;
  }
  for (void* block : blocks) std::free(block);  // NOLINT(cppcoreguidelines-no-malloc)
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
#endif
}

}  // namespace vorlent::platform
