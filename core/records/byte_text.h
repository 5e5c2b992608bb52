#pragma once
// Byte-wise text helpers of the location core. The core treats every text as a byte
// string: only the ASCII letters A-Z are case-folded, and lengths count bytes, so a
// multi-byte UTF-8 character is never altered, only possibly cut.
#include <string>
#include <string_view>

#include "platform/foundation/export.h"

namespace CRCommon {

// Space, form feed, line feed, carriage return, tab and vertical tab.
inline constexpr std::string_view kWhitespaceBytes{" \f\n\r\t\v"};

// A copy of the text with A-Z mapped to a-z and every other byte unchanged.
CORVELLA_EXPORT std::string lowerAscii(std::string_view text);

// Removes every byte of `bytes` from the end and then from the start of the text.
CORVELLA_EXPORT std::string& trim(std::string& text, std::string_view bytes = kWhitespaceBytes);

// Removes every byte of `bytes` from the end of the text only.
CORVELLA_EXPORT std::string_view trimEnd(std::string_view text, std::string_view bytes = kWhitespaceBytes);

// Same length and equal byte for byte once A-Z are folded to a-z.
CORVELLA_EXPORT bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace CRCommon
