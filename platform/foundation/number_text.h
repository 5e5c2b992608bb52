#pragma once
// Number texts that leave or enter the SDK (URL parameters, descriptions, files, JSON
// values given as text) are the same in every process, whatever locale the application
// chose with setlocale(): the decimal separator is always '.', there is no digit grouping.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/export.h"

namespace corvella::platform {

// What printf's "%.*f" writes in the C locale: `decimals` digits after a '.', correctly
// rounded. Non-finite values read "inf", "-inf" and "nan".
CORVELLA_EXPORT std::string formatFixed(double value, int decimals);

// The shortest text that reads back as the same double ("55.6", "0.1", "1e+300").
CORVELLA_EXPORT std::string formatShortest(double value);

// A text that holds one decimal number and nothing else. ASCII blanks around it and a
// leading '+' are allowed; hexadecimal forms, "inf" and "nan" are not. A number too large
// for a double gives nullopt; one too small to represent reads as zero.
CORVELLA_EXPORT std::optional<double> parseNumber(std::string_view text);

// A text that holds one decimal integer that fits 64 bits and nothing else (blanks around
// it and a leading '+' allowed).
CORVELLA_EXPORT std::optional<std::int64_t> parseInteger(std::string_view text);

// A double read from outside as a whole number: the fraction cut off, values beyond the
// 64-bit range held at its ends, NaN as 0 (a plain cast of such values is undefined).
CORVELLA_EXPORT std::int64_t clampedInt64(double value);

}  // namespace corvella::platform
