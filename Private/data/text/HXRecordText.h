#pragma once
// Conversions the content records share.
//
// Texts of the content records that the backend writes with escaped line breaks: a name
// sent as "Reception\nDesk" (a backslash and the letter n in the JSON string) is shown on
// two lines.
#include <optional>
#include <string>

#include "platform/json/json_mapping_fwd.h"

namespace corvella {

// The text with every backslash-n pair replaced by a line break.
std::string HXTextWithLineBreaks(std::string text);

// The mapping's conversion for such a text field (plain text or optional text).
corvella::platform::JsonConversion<std::string> HXLineBreakTextConversion();
corvella::platform::JsonConversion<std::optional<std::string>> HXOptionalLineBreakTextConversion();

// A table field that keeps the JSON object as it stands; any other kind of value does
// not convert.
corvella::platform::JsonConversion<std::optional<nlohmann::json>> HXJsonObjectConversion();

// A field that keeps a JSON array as it stands (GeoJSON coordinates); any other kind of
// value does not convert.
corvella::platform::JsonConversion<nlohmann::json> HXJsonArrayConversion();

}  // namespace corvella
