/*
 * Pins down how hex texts become colours and how icon numbers and identifiers become glyph texts.
 * The glyph table is checked entry by entry against code points encoded here, and the lookup by
 * number has to agree with it.
 */
#include <gtest/gtest.h>

#include "Public/data/text/HXColorHexString.h"
#include "Public/data/text/HXCustomFont.h"

namespace corvella {
namespace {

TEST(ColorFromHexString, ReadsTheTextsOfRulesAndRenderers) {
  EXPECT_EQ(colorFromHexString("#3071d9"), platform::Color(0x30 / 255.0, 0x71 / 255.0, 0xD9 / 255.0));
  // The fourth pair is the alpha: 0x80 is 128, so 128 / 255.
  EXPECT_EQ(colorFromHexString("#FF000080"), platform::Color(1, 0, 0, 128 / 255.0));
  // Without a "#" the first character is dropped all the same: "F0000" is left and reads as
  // 0x0F0000, a red of 15.
  EXPECT_EQ(colorFromHexString("FF0000"), platform::Color(15 / 255.0, 0, 0));
}

TEST(CustomFont, TheGlyphTableHoldsThePrivateUseCodePoints) {
  const auto& glyphs = customUnicodeStrings();
  ASSERT_EQ(glyphs.size(), 27u);
  EXPECT_EQ(glyphs[0], "\xEE\x98\x80;");  // U+E600 then ";"
  // The code point of every other entry, as UTF-8 of three bytes.
  const char32_t codePoints[] = {0xE601, 0xE602, 0xE603, 0xE604, 0xE605, 0xF015, 0xF017, 0xF01D, 0xF02B,
                                 0xF02C, 0xF02E, 0xF03E, 0xF072, 0xF07D, 0xF0D1, 0xE0E0, 0xF0F7, 0xF124,
                                 0xF19C, 0xF207, 0xF21C, 0xF239, 0xE912, 0xE913, 0xEA98, 0xEAE9};
  for (std::size_t i = 1; i < 27; ++i) {
    const char32_t c = codePoints[i - 1];
    // For 0xE601 this gives 0xEE, 0x98, 0x81. Three bytes are right for code points from 0x800 to
    // 0xFFFF, which all of these are.
    const std::string utf8{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (c & 0x3F))};
    EXPECT_EQ(glyphs[i], utf8) << i;
    EXPECT_EQ(customIconStringForEnum(static_cast<std::int64_t>(i)), utf8) << i;
  }
  // One past the last entry and a negative number both give an empty text.
  EXPECT_EQ(customIconStringForEnum(27), "");
  EXPECT_EQ(customIconStringForEnum(-1), "");
}

TEST(CustomFont, EveryIdentifierGivesTheFirstGlyph) {
  EXPECT_TRUE(enumDictionary().empty());
  for (const char* identifier : {"", "restroom", "parking", "\xEE\x98\x80"}) {
    EXPECT_EQ(customEnumForIconIdentifier(identifier), 0) << identifier;
    EXPECT_EQ(customIconStringForIconIdentifier(identifier), "\xEE\x98\x80;") << identifier;
  }
}

}  // namespace
}  // namespace corvella
