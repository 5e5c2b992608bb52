#pragma once
// Colours written as hex texts, as display rules, the directions renderer and the map
// control's live-data badges carry them.
#include <string_view>

#include "platform/foundation/export.h"
#include "platform/graphics/color.h"

namespace corvella {

// "#RRGGBB", or "#RRGGBBAA" when the text is 9 characters long. The first character is
// skipped whatever it is, and 3-digit short forms are not expanded: every case is told
// at platform::Color::fromHexString.
CORVELLA_EXPORT platform::Color colorFromHexString(std::string_view text);

}  // namespace corvella
