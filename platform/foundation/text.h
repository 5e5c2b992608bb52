#pragma once
// Small text services of the platform: identifiers, a stable hash, status texts,
// ASCII case folding, replacing, pattern matching, loopback host names and the lenient
// number readings of texts. None of them depends on the process's locale.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/export.h"

namespace corvella::platform {

// A random (version 4) UUID from the operating system's random source, in its standard
// upper-case text form, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
CORVELLA_EXPORT std::string uuidString();

// FNV-1a, 64 bits, over the bytes of the text: the same value in every run and on
// every machine (file names of the file cache depend on it). Passing the result of one
// call as `hash` of the next goes on over more bytes, as if they followed the first.
inline constexpr std::uint64_t kStableHash64Basis = 14695981039346656037ull;
CORVELLA_EXPORT std::uint64_t stableHash64(std::string_view text, std::uint64_t hash = kStableHash64Basis);

// The value of a hexadecimal digit (either case), -1 for any other character.
CORVELLA_EXPORT int hexDigitValue(char c);

// The reason phrase of an HTTP status code with each word capitalised ("Not Found").
// A code without a phrase of its own gets the phrase of its class ("Client Error").
CORVELLA_EXPORT std::string statusText(int statusCode);

// A copy of the text with A-Z mapped to a-z and every other byte unchanged, so a
// multi-byte UTF-8 character is never altered.
CORVELLA_EXPORT std::string lowerAscii(std::string_view text);

// Same length and equal byte for byte once A-Z are folded to a-z.
CORVELLA_EXPORT bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The text with every occurrence of `target`, from left to right, replaced by
// `replacement` (which is not searched again). An empty target changes nothing.
CORVELLA_EXPORT std::string replacingOccurrences(std::string text, std::string_view target,
                                                 std::string_view replacement);

// Whether a URL's host names the loopback interface: "localhost" and the names below it
// ("api.localhost"; any case), which the HTTP transport resolves to the loopback interface
// without asking a name server, "127.0.0.1", "::1" or "[::1]".
CORVELLA_EXPORT bool isLoopbackHost(std::string_view host);

// Whether `text` matches `pattern` as a whole, without regard to case: '*' matches any
// run of characters (also none), '?' exactly one character. Works on characters, not
// bytes, for UTF-8 texts.
CORVELLA_EXPORT bool likeCaseInsensitive(std::string_view text, std::string_view pattern);

// Whether the bytes are well-formed UTF-8.
CORVELLA_EXPORT bool isValidUtf8(std::string_view bytes);
// The bytes with every byte that is not part of well-formed UTF-8 replaced by U+FFFD.
CORVELLA_EXPORT std::string replacingInvalidUtf8(std::string_view bytes);

// The lenient readings of a text as a value, as the phone platform's string class does
// them. Leading white space is skipped and trailing characters are ignored.
// boolValue: true when the text starts with 'Y', 'y', 'T', 't' or, after an optional
// sign and leading zeros, a digit 1-9.
CORVELLA_EXPORT bool boolValue(std::string_view text);
// intValue: the leading decimal integer, 0 when there is none, clamped to 32 bits.
CORVELLA_EXPORT std::int32_t intValue(std::string_view text);
// doubleValue: the leading decimal number, 0 when there is none; ±HUGE_VAL on overflow.
CORVELLA_EXPORT double doubleValue(std::string_view text);

// Compares two texts byte by byte, but runs of decimal digits by their numeric value, so
// that version texts order as their numbers do: "9.3" before "11.0", "11.0" equal to
// "11.00". Negative when `a` comes first, 0 when they are equal, positive otherwise.
int compareNumerically(std::string_view a, std::string_view b);

}  // namespace corvella::platform
