/*
 * Checks formatIsoTime against fixed UTC texts, walking one table of millisecond counts from the
 * epoch.
 */
#include "platform/iso_time.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vorlent::platform {
namespace {

TEST(IsoTime, FormatsUtcWithMilliseconds) {
  using std::chrono::milliseconds;
  using std::chrono::system_clock;
  const struct {
    long long millis;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1714555800123, "2024-05-01T09:30:00.123Z"},
      {951782400000, "2000-02-29T00:00:00.000Z"},
      // Before 1970 the milliseconds still count forwards from the earlier second.
      {-1, "1969-12-31T23:59:59.999Z"},
      {-1500, "1969-12-31T23:59:58.500Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // For -1500 the second is rounded down to -2, giving 23:59:58 with 500 ms left over; rounding
    // towards zero would leave a negative remainder.
    EXPECT_EQ(formatIsoTime(system_clock::time_point(milliseconds(c.millis))), c.text);
  }
}

}  // namespace
}  // namespace vorlent::platform
