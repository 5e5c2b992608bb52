/*
 * Checks the HTTP date and ISO 8601 conversions against instants that one helper builds from
 * calendar fields in UTC. The HTTP writer and parser are first run against each other and then the
 * parser against a fixed text, so a mistake shared by both would still show. The ISO 8601 writers
 * are compared with literal texts, and the instant parser by its distance from one base instant.
 * Refused input comes back from the parsers as an empty optional.
 */
#include "platform/foundation/date_format.h"

#include <gtest/gtest.h>

#include "tests/support/comma_decimal_locale.h"

namespace corvella::platform {
namespace {

WallTime utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  using namespace std::chrono;
  // sys_days counts from the Unix epoch without a time zone, so the machine's zone cannot shift
  // the expected values. The time of day is added as plain durations and is not range checked.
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
  // Most rows break one rule of the accepted form. "ovD" straddles two names in a run like
  // "OctNovDec", so a month lookup by substring search would wrongly take it. 30 Feb has the right
  // shape and fails only a calendar check.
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
  // The 999 ms are cut off, not rounded: rounding up would carry into the year 2000.
  EXPECT_EQ(iso8601String(utc(1999, 12, 31, 23, 59, 59) + milliseconds(999)), "1999-12-31T23:59:59Z");
  EXPECT_EQ(iso8601String(utc(1, 1, 1, 0, 0, 0)), "0001-01-01T00:00:00Z");
}

// Seven fraction digits, UTC, Gregorian, and no locale's digits or separators.
TEST(Iso8601SevenDigits, WritesTheFractionInUnitsOf100Nanoseconds) {
  using namespace std::chrono;
  testing::CommaDecimalLocale comma;  // when it can be made: the text must not follow it
  // 123456 microseconds are 1234560 units of 100 ns, hence the closing zero.
  EXPECT_EQ(iso8601SevenDigitString(utc(2024, 3, 5, 14, 7, 0) + microseconds(123456)),
            "2024-03-05T14:07:00.1234560Z");
  EXPECT_EQ(iso8601SevenDigitString(utc(1, 1, 1, 0, 0, 0)), "0001-01-01T00:00:00.0000000Z");
  EXPECT_EQ(iso8601SevenDigitString(utc(2024, 2, 29, 23, 59, 59) + microseconds(999999)),
            "2024-02-29T23:59:59.9999990Z");
}

TEST(Iso8601Instant, ReadsFractionsOfAnyLengthAndZones) {
  const auto base = parseIso8601Instant("2026-01-01T12:00:00Z");
  ASSERT_TRUE(base);
  EXPECT_EQ(
      base->seconds,
      std::chrono::duration_cast<std::chrono::seconds>(utc(2026, 1, 1, 12, 0, 0).time_since_epoch()).count());
  struct Case {
    const char* text;
    std::int64_t seconds;  // from base
    std::int32_t nanoseconds;
  };
  // An offset is subtracted to reach UTC: 13:30 at +01:30 is 12:00Z, 0 seconds from base. Digits
  // past the ninth are dropped, so .1234567899 gives 123456789 and is not rounded to 123456790.
  for (const Case& c :
       {Case{"2026-01-01T12:00:00.5Z", 0, 500000000}, Case{"2026-01-01T12:00:00,25Z", 0, 250000000},
        Case{"2026-01-01T12:00:00.1234567Z", 0, 123456700},
        Case{"2026-01-01T12:00:00.1234567899Z", 0, 123456789}, Case{"2026-01-01T13:30:00+01:30", 0, 0},
        Case{"2026-01-01T10:00:00-0200", 0, 0}, Case{"2026-01-01T14:00:00+02", 0, 0},
        Case{"2026-01-01T12:00:01z", 1, 0}}) {
    const auto instant = parseIso8601Instant(c.text);
    ASSERT_TRUE(instant) << c.text;
    EXPECT_EQ(instant->seconds - base->seconds, c.seconds) << c.text;
    EXPECT_EQ(instant->nanoseconds, c.nanoseconds) << c.text;
  }
  // Both have the same whole seconds, so the order must come from the nanoseconds.
  EXPECT_LT(*parseIso8601Instant("2026-01-01T12:00:00Z"), *parseIso8601Instant("2026-01-01T12:00:00.5Z"));
  for (const char* text : {"", "2026-01-01T12:00:00", "2026-01-01 12:00:00Z", "2026-02-30T12:00:00Z",
                           "2026-01-01T24:00:00Z", "2026-01-01T12:00:00.Z", "2026-01-01T12:00:00+1",
                           "2026-01-01T12:00:00+25:00", "2026-01-01T12:00:00ZZ", "yesterday"})
    EXPECT_EQ(parseIso8601Instant(text), std::nullopt) << text;
}

}  // namespace
}  // namespace corvella::platform
