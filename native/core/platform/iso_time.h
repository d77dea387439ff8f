#pragma once

#include <chrono>
#include <string>

namespace vorlent::platform {

// A time as ISO 8601 text in UTC with milliseconds, e.g. 2024-05-01T09:30:00.000Z: the form
// every stamp in exported files and stored records takes.
std::string formatIsoTime(std::chrono::system_clock::time_point time);

}  // namespace vorlent::platform
