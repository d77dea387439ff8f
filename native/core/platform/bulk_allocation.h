#pragma once

#include <cstddef>

namespace vorlent::platform {

// Reading a big document builds and drops tens of megabytes of small nodes in a burst. With the
// allocator's defaults each step of that growth is a fresh system call and fresh page faults,
// and big buffers are mapped and unmapped on their own. While a scope is alive the heap grows in
// large steps; when the last scope ends the heap's usual growth step comes back, so memory taken
// in the burst is returned as it is freed afterwards. Buffers up to 32 MiB come from the heap
// from the first scope on. Scopes may nest and overlap across threads. A no-op where the
// allocator has no such settings.
class BulkAllocationScope {
 public:
  BulkAllocationScope() : BulkAllocationScope(0) {}
  // With the size the burst is expected to reach, the calling thread's heap is grown by that
  // much at once (up to 60 MiB) and asked for huge pages, so the burst's nodes land on a few
  // 2 MiB pages rather than thousands of 4 KiB ones.
  explicit BulkAllocationScope(std::size_t expectedBytes);
  ~BulkAllocationScope();
  BulkAllocationScope(const BulkAllocationScope&) = delete;
  BulkAllocationScope& operator=(const BulkAllocationScope&) = delete;
  BulkAllocationScope(BulkAllocationScope&&) = delete;
  BulkAllocationScope& operator=(BulkAllocationScope&&) = delete;
};

}  // namespace vorlent::platform
