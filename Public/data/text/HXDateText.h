#pragma once
// The SDK's date texts: the HTTP date for "If-Modified-Since" and UTC ISO-8601 with
// milliseconds for usage logs, session data, bookings and positions. Neither depends on
// the process's locale or time zone.
#include <optional>
#include <string>

#include "platform/dispatch/clock.h"
#include "platform/foundation/export.h"

namespace corvella {

// "Sun, 06 Nov 1994 08:49:37 GMT"
CORVELLA_EXPORT std::string hx_HTTPDateString(corvella::platform::WallTime date);
// "2024-03-01T12:30:05.120Z": always three digits of milliseconds and the letter Z.
CORVELLA_EXPORT std::string hx_toUtcIso8601(corvella::platform::WallTime date);
// Reads the form above after applyMillis; nullopt for a text that is no such date.
CORVELLA_EXPORT std::optional<corvella::platform::WallTime> hx_fromUtcIso8601(const std::string& text);
// Completes a shorter ISO-8601 text to the full form: "…:05Z" and "…:05" become
// "…:05.000Z", "…:05.5Z" becomes "…:05.500Z"; 24 characters or more stay as they are.
CORVELLA_EXPORT std::string applyMillis(const std::string& text);

}  // namespace corvella
