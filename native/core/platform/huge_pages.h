#pragma once

#include <cstddef>

namespace vorlent::platform {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20U;

// Every fresh page costs a fault on first touch, and reading a big document touches thousands
// of them. This lets the kernel back the whole 2 MiB pages inside [start, start + bytes) with
// huge pages where it does so only on request, turning those faults into a handful. Advice
// only: memory works the same without it.
void adviseHugePages(const void* start, std::size_t bytes);

}  // namespace vorlent::platform
