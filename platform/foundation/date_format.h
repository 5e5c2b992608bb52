#pragma once
// Date texts of the wire formats, written and read without any locale, always in the
// Gregorian calendar: the HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"), UTC ISO-8601 with
// milliseconds ("2024-03-01T12:30:05.120Z") or with seven fraction digits, and the instant
// of any ISO-8601 date and time with a zone.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dispatch/clock.h"

namespace corvella::platform {

// The HTTP date of `time` (whole seconds; the fraction is dropped).
std::string httpDateString(WallTime time);

// Reads exactly the form httpDateString writes (the weekday is not checked against the
// date); nullopt for any other text or for fields out of range.
std::optional<WallTime> parseHttpDate(std::string_view text);

// "yyyy-MM-ddTHH:mm:ssZ" in UTC (whole seconds; the fraction is dropped).
std::string iso8601String(WallTime time);

// "yyyy-MM-ddTHH:mm:ss.SSSZ" in UTC; always three digits of milliseconds (truncated).
std::string iso8601MillisString(WallTime time);

// Reads exactly the form iso8601MillisString writes; nullopt for any other text or for
// fields out of range.
std::optional<WallTime> parseIso8601Millis(std::string_view text);

// "yyyy-MM-ddTHH:mm:ss.SSSSSSSZ" in UTC: seven fraction digits (units of 100 ns; the
// clock's microseconds make the last one 0).
std::string iso8601SevenDigitString(WallTime time);

// The instant an ISO-8601 text names, to the nanosecond: seconds since 1970 and the
// nanoseconds within that second. Ordered as the instants are.
struct Iso8601Instant {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;
  auto operator<=>(const Iso8601Instant&) const = default;
};

// Reads "yyyy-MM-ddTHH:mm:ss", an optional fraction of any length after "." or "," (digits
// beyond the ninth are dropped) and a zone: "Z" or an offset "+HH:MM", "+HHMM" or "+HH"
// (or "-"). nullopt for any other text, for fields out of range and for a text without a
// zone, whose instant is not known.
std::optional<Iso8601Instant> parseIso8601Instant(std::string_view text);

}  // namespace corvella::platform
