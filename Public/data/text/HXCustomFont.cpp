/*
 * Turns an icon index or identifier into glyph text. An identifier is first resolved to an index,
 * which then selects an entry of the glyph list.
 */
#include "Public/data/text/HXCustomFont.h"

namespace corvella {

const std::vector<std::string>& customUnicodeStrings() {
  // An entry's position is its index, so inserting or reordering entries changes what existing
  // indexes return.
  static const std::vector<std::string> glyphs{
      "\uE600;", "\uE601", "\uE602", "\uE603", "\uE604", "\uE605", "\uF015", "\uF017", "\uF01D",
      "\uF02B",  "\uF02C", "\uF02E", "\uF03E", "\uF072", "\uF07D", "\uF0D1", "\uE0E0", "\uF0F7",
      "\uF124",  "\uF19C", "\uF207", "\uF21C", "\uF239", "\uE912", "\uE913", "\uEA98", "\uEAE9",
  };
  return glyphs;
}

const std::map<std::string, std::int64_t, std::less<>>& enumDictionary() {
  // The transparent comparator lets find take a string_view without building a string.
  static const std::map<std::string, std::int64_t, std::less<>> identifiers;
  return identifiers;
}

std::string customIconStringForEnum(std::int64_t index) {
  const auto& glyphs = customUnicodeStrings();
  // With 27 entries, 26 is the last valid index; -1 and 27 both give the empty text.
  if (index < 0 || static_cast<std::uint64_t>(index) >= glyphs.size()) return {};
  return glyphs[static_cast<std::size_t>(index)];
}

std::int64_t customEnumForIconIdentifier(std::string_view identifier) {
  const auto& identifiers = enumDictionary();
  const auto it = identifiers.find(identifier);
  // 0 is also a valid index, so callers cannot tell an unknown identifier from the first glyph.
  return it == identifiers.end() ? 0 : it->second;
}

std::string customIconStringForIconIdentifier(std::string_view identifier) {
  return customIconStringForEnum(customEnumForIconIdentifier(identifier));
}

}  // namespace corvella
