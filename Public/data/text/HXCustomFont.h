#pragma once
// The icon glyph table: texts of the private-use code points of the SDK's icon font,
// by index, and the (empty) table from icon identifier to index. Both are made once per
// process, on first use; safe from any thread.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/export.h"

namespace corvella {

// The 27 glyph texts, UTF-8. Entry 0 is U+E600 followed by ";".
CORVELLA_EXPORT const std::vector<std::string>& customUnicodeStrings();
// Icon identifier to index; it holds no entries.
CORVELLA_EXPORT const std::map<std::string, std::int64_t, std::less<>>& enumDictionary();

// The glyph text at `index`; the empty text for an index outside the table.
CORVELLA_EXPORT std::string customIconStringForEnum(std::int64_t index);
// The index stored for `identifier`, 0 when there is none (so always 0).
CORVELLA_EXPORT std::int64_t customEnumForIconIdentifier(std::string_view identifier);
// customIconStringForEnum(customEnumForIconIdentifier(identifier)): entry 0.
CORVELLA_EXPORT std::string customIconStringForIconIdentifier(std::string_view identifier);

}  // namespace corvella
