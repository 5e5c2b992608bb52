#include "platform/foundation/date_format.h"

#include <gtest/gtest.h>

namespace corvella::platform {
namespace {

WallTime utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  using namespace std::chrono;
  return WallTime(sys_days(year_month_day{year(y), month(mo), day(d)})) + hours(h) + minutes(mi) + seconds(s);
}

TEST(HttpDate, ReadsWhatItWritesFromTheDistantPastOn) {
  for (WallTime time : {utc(1994, 11, 6, 8, 49, 37), utc(2025, 12, 16, 0, 0, 0), utc(1, 1, 1, 0, 0, 0),
                        utc(2024, 2, 29, 23, 59, 59)}) {
    const std::string text = httpDateString(time);
    EXPECT_EQ(parseHttpDate(text), time) << text;
  }
  EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), utc(1994, 11, 6, 8, 49, 37));
}

TEST(HttpDate, RefusesOtherFormsAndImpossibleDates) {
  for (const char* text :
       {"", "yesterday", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
        "Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 6 Nov 1994 08:49:37 GMT", "Sun, 06 Nv 1994 08:49:37 GMT",
        "Sun, 06 ovD 1994 08:49:37 GMT", "Fri, 30 Feb 2024 08:49:37 GMT", "Sun, 06 Nov 1994 24:00:00 GMT",
        "Sun, 06 Nov 1994 08:60:00 GMT", "Sun, 06 Nov 19x4 08:49:37 GMT"}) {
    EXPECT_EQ(parseHttpDate(text), std::nullopt) << text;
  }
}

// Whole seconds in UTC with the zone designator, whatever the fraction or the process's zone.
TEST(Iso8601, WritesWholeSecondsInUtcWithZ) {
  using namespace std::chrono;
  EXPECT_EQ(iso8601String(utc(2024, 3, 5, 14, 7, 0)), "2024-03-05T14:07:00Z");
  EXPECT_EQ(iso8601String(utc(1999, 12, 31, 23, 59, 59) + milliseconds(999)), "1999-12-31T23:59:59Z");
  EXPECT_EQ(iso8601String(utc(1, 1, 1, 0, 0, 0)), "0001-01-01T00:00:00Z");
}

}  // namespace
}  // namespace corvella::platform
