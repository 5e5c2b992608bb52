#pragma once
// The icon glyph table: texts of the private-use code points of the SDK's icon font,
// by index, and the (empty) table from icon identifier to index. Both are made once per
// process, on first use; safe from any thread.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvella {

// The 27 glyph texts, UTF-8. Entry 0 is U+E600 followed by ";".
const std::vector<std::string>& customUnicodeStrings();
// Icon identifier to index; it holds no entries.
const std::map<std::string, std::int64_t, std::less<>>& enumDictionary();

// The glyph text at `index`; the empty text for an index outside the table.
std::string customIconStringForEnum(std::int64_t index);
// The index stored for `identifier`, 0 when there is none (so always 0).
std::int64_t customEnumForIconIdentifier(std::string_view identifier);
// customIconStringForEnum(customEnumForIconIdentifier(identifier)): entry 0.
std::string customIconStringForIconIdentifier(std::string_view identifier);

}  // namespace corvella
