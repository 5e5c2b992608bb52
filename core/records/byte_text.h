#pragma once
// Byte-wise text helpers of the location core. The core treats every text as a byte
// string: only the ASCII letters A-Z are case-folded, and lengths count bytes, so a
// multi-byte UTF-8 character is never altered, only possibly cut.
#include <string>
#include <string_view>

#include "platform/foundation/export.h"
#include "platform/foundation/text.h"

namespace CRCommon {

// Space, form feed, line feed, carriage return, tab and vertical tab.
inline constexpr std::string_view kWhitespaceBytes{" \f\n\r\t\v"};

// A copy of the text with A-Z mapped to a-z; equal once A-Z are folded (the platform's).
using corvella::platform::equalsIgnoringCase;
using corvella::platform::lowerAscii;

// Removes every byte of `bytes` from the end and then from the start of the text.
CORVELLA_EXPORT std::string& trim(std::string& text, std::string_view bytes = kWhitespaceBytes);

// Removes every byte of `bytes` from the end of the text only.
CORVELLA_EXPORT std::string_view trimEnd(std::string_view text, std::string_view bytes = kWhitespaceBytes);

}  // namespace CRCommon
