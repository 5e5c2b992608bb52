#pragma once
// Date texts of the wire formats, written and read without any locale: the HTTP date
// ("Sun, 06 Nov 1994 08:49:37 GMT") and UTC ISO-8601 with milliseconds
// ("2024-03-01T12:30:05.120Z").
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

}  // namespace corvella::platform
