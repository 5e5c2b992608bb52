/*
 * Converts between points in time and the date texts the wire formats use. The writers split a
 * time into UTC calendar fields with civilOf() and print them with snprintf; the readers check
 * length and separators, turn the fields into numbers with digits(), test their ranges and add
 * them up again. A text that fails a check gives nullopt rather than a partial result.
 * parseIso8601Instant() returns whole seconds plus nanoseconds instead of a WallTime, so it keeps
 * fraction digits finer than a microsecond. The functions share no mutable state.
 */
#include "platform/foundation/date_format.h"

#include <cstdio>

namespace corvella::platform {
namespace {

using namespace std::chrono;

struct Civil {
  year_month_day day;
  hh_mm_ss<microseconds> time;
  weekday weekDay;
};

// Rounds down to midnight rather than toward zero, so that the time of day is not negative before
// 1970: one second before the epoch gives 1969-12-31 and 23:59:59.
Civil civilOf(WallTime t) {
  auto dayStart = floor<days>(t);
  return Civil{year_month_day(dayStart), hh_mm_ss<microseconds>(t - dayStart), weekday(dayStart)};
}

// Parses `count` digits at `pos`; -1 when one of them is not a digit.
int digits(std::string_view text, std::size_t pos, std::size_t count) {
  // There is no bounds check here, so callers must have verified the length of the text first.
  // Since no sign is accepted, -1 cannot be confused with a parsed value.
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::string httpDateString(WallTime time) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  Civil c = civilOf(time);
  char text[64];
  // c_encoding() counts from 0 for Sunday, which is the order of kDays; months count from 1, hence
  // the subtraction.
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT", kDays[c.weekDay.c_encoding()],
                static_cast<unsigned>(c.day.day()), kMonths[static_cast<unsigned>(c.day.month()) - 1],
                static_cast<int>(c.day.year()), static_cast<int>(c.time.hours().count()),
                static_cast<int>(c.time.minutes().count()), static_cast<int>(c.time.seconds().count()));
  return text;
}

std::optional<WallTime> parseHttpDate(std::string_view text) {
  // "Sun, 06 Nov 1994 08:49:37 GMT"
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // The length test has to come first: it makes the fixed positions below valid and keeps
  // substr(25) from throwing on a short text.
  if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' ||
      text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT") {
    return std::nullopt;
  }
  // Each name takes three letters, so a match counts only at a multiple of three: "Mar" is found
  // at 6 and gives 6 / 3 + 1 = 3, while "anF" is found at 1 and is rejected below.
  const std::size_t month = kMonths.find(text.substr(8, 3));
  int d = digits(text, 5, 2), y = digits(text, 12, 4);
  int h = digits(text, 17, 2), mi = digits(text, 20, 2), s = digits(text, 23, 2);
  if (month == std::string_view::npos || month % 3 != 0 || d < 0 || y < 0 || h < 0 || mi < 0 || s < 0) {
    return std::nullopt;
  }
  year_month_day day{year(y), std::chrono::month(static_cast<unsigned>(month / 3 + 1)),
                     std::chrono::day(static_cast<unsigned>(d))};
  // ok() rejects days the month does not have, such as 30 Feb or day 0. A leap second written as
  // 60 is refused too.
  if (!day.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return WallTime(sys_days(day)) + hours(h) + minutes(mi) + seconds(s);
}

std::string iso8601String(WallTime time) {
  Civil c = civilOf(time);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(c.day.year()),
                static_cast<unsigned>(c.day.month()), static_cast<unsigned>(c.day.day()),
                static_cast<int>(c.time.hours().count()), static_cast<int>(c.time.minutes().count()),
                static_cast<int>(c.time.seconds().count()));
  return text;
}

std::string iso8601MillisString(WallTime time) {
  Civil c = civilOf(time);
  char text[64];
  // duration_cast truncates, so 120999 microseconds print as .120 and the text does not run ahead
  // of the time.
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(c.day.year()),
                static_cast<unsigned>(c.day.month()), static_cast<unsigned>(c.day.day()),
                static_cast<int>(c.time.hours().count()), static_cast<int>(c.time.minutes().count()),
                static_cast<int>(c.time.seconds().count()),
                static_cast<int>(duration_cast<milliseconds>(c.time.subseconds()).count()));
  return text;
}

std::optional<WallTime> parseIso8601Millis(std::string_view text) {
  // yyyy-MM-ddTHH:mm:ss.SSSZ
  if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.' || text[23] != 'Z') {
    return std::nullopt;
  }
  int y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  int h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2), ms = digits(text, 20, 3);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0 || ms < 0) return std::nullopt;
  year_month_day day{year(y), month(static_cast<unsigned>(mo)), std::chrono::day(static_cast<unsigned>(d))};
  if (!day.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return WallTime(sys_days(day)) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
}

std::string iso8601SevenDigitString(WallTime time) {
  Civil c = civilOf(time);
  // One microsecond is ten units of 100 ns: 120000 microseconds become 1200000 and print as
  // .1200000. The zero padding matters for small values, where 5 microseconds must print as
  // .0000050.
  const auto ticks = duration_cast<microseconds>(c.time.subseconds()).count() * 10;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%07lldZ", static_cast<int>(c.day.year()),
                static_cast<unsigned>(c.day.month()), static_cast<unsigned>(c.day.day()),
                static_cast<int>(c.time.hours().count()), static_cast<int>(c.time.minutes().count()),
                static_cast<int>(c.time.seconds().count()), static_cast<long long>(ticks));
  return text;
}

std::optional<Iso8601Instant> parseIso8601Instant(std::string_view text) {
  // yyyy-MM-ddTHH:mm:ss[.fraction](Z|+HH[:MM]|-HH[:MM])
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') ||
      text[13] != ':' || text[16] != ':')
    return std::nullopt;
  int y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  int h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return std::nullopt;
  year_month_day day{year(y), month(static_cast<unsigned>(mo)), std::chrono::day(static_cast<unsigned>(d))};
  if (!day.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;

  // The shortest accepted text has 20 characters, so position 19 exists and holds either the
  // fraction mark or the start of the zone.
  std::size_t pos = 19;
  std::int32_t nanos = 0;
  if (text[pos] == '.' || text[pos] == ',') {
    std::size_t count = 0;
    // The loop steps over the whole fraction to find the zone, but adds up only nine digits, which
    // keeps nanos below 1000000000 and within 32 bits.
    for (++pos; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++count)
      if (count < 9) nanos = nanos * 10 + (text[pos] - '0');
    if (count == 0) return std::nullopt;
    // Scales a short fraction to nanoseconds: ".12" leaves nanos at 12 with count 2, and seven
    // more factors of ten make it 120000000.
    for (; count < 9; ++count) nanos *= 10;
  }
  if (pos >= text.size()) return std::nullopt;  // no zone
  std::int64_t offset = 0;
  const std::string_view zone = text.substr(pos);
  if (zone == "Z" || zone == "z") {
    offset = 0;
  } else if (zone[0] == '+' || zone[0] == '-') {
    // The hours start at -1 so that a zone of any other length or shape fails the range check
    // below.
    int oh = -1, om = 0;
    if (zone.size() == 3) {
      oh = digits(zone, 1, 2);
    } else if (zone.size() == 5) {
      oh = digits(zone, 1, 2), om = digits(zone, 3, 2);
    } else if (zone.size() == 6 && zone[3] == ':') {
      oh = digits(zone, 1, 2), om = digits(zone, 4, 2);
    }
    if (oh < 0 || oh > 23 || om < 0 || om > 59) return std::nullopt;
    // The offset says how far local time is ahead of UTC, so it is subtracted at the end: "+05:30"
    // gives 19800, and 12:00:00 with that zone is the instant 06:30:00 UTC.
    offset = (zone[0] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
  } else {
    return std::nullopt;
  }
  const std::int64_t local =
      duration_cast<seconds>(sys_days(day).time_since_epoch()).count() + h * 3600 + mi * 60 + s;
  return Iso8601Instant{local - offset, nanos};
}

}  // namespace corvella::platform
