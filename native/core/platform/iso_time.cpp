/*
 * Splits a time into whole seconds and milliseconds, then prints the seconds as UTC calendar
 * fields with the milliseconds appended.
 */
#include "platform/iso_time.h"

#include <cstdio>
#include <ctime>

namespace vorlent::platform {

std::string formatIsoTime(std::chrono::system_clock::time_point time) {
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // Times before 1970 round down to the earlier second, so the milliseconds stay positive.
  auto seconds = static_cast<std::time_t>(millis / 1000);
  long long rest = millis % 1000;
  if (rest < 0) {
    // One millisecond before 1970 gives seconds 0 and rest -1, which become -1 and 999:
    // 1969-12-31T23:59:59.999Z.
    rest += 1000;
    --seconds;
  }
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ",
                parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                parts.tm_sec, rest);
  return buffer;
}

}  // namespace vorlent::platform
