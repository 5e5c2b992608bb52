#include "platform/graphics/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace corvella::platform {
namespace {

struct HexCase {
  std::string text;
  int red, green, blue;  // of 255
  double alpha;
};

TEST(Color, HexTextsReadAsTheColourTableSays) {
  const HexCase cases[] = {
      {"#FF000080", 255, 0, 0, 128 / 255.0},  // nine characters: RRGGBBAA
      {"#00FF00", 0, 255, 0, 1.0},            // seven: RRGGBB
      {"FF0000", 15, 0, 0, 1.0},              // the first character is skipped: F0000
      {"#12345", 1, 35, 69, 1.0},             // 0x12345, no short form
      {"#fff", 0, 15, 255, 1.0},              // three digits are not expanded
      {"#aabbcc", 0xAA, 0xBB, 0xCC, 1.0},     // lower case
      {"#11223344", 0x11, 0x22, 0x33, 0x44 / 255.0},
      {"#12zz56", 0, 0, 0x12, 1.0},  // reading stops at the first non-digit
      {"", 0, 0, 0, 1.0},            // nothing to read: 0
      {"#", 0, 0, 0, 1.0},
      {"#FFFFFFFFFFFF", 255, 255, 255, 1.0},  // over 32 bits: the value saturates
      {"12345678", 0x34, 0x56, 0x78, 1.0},    // eight characters: RRGGBB of 0x2345678
      {"\xEF\xBC\x83"
       "FF0000",
       255, 0, 0, 1.0},  // a full-width "#" is one character
      {"\xEF\xBC\x83"
       "FF000080",
       255, 0, 0, 128 / 255.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Color color = Color::fromHexString(c.text);
    EXPECT_DOUBLE_EQ(color.red(), c.red / 255.0);
    EXPECT_DOUBLE_EQ(color.green(), c.green / 255.0);
    EXPECT_DOUBLE_EQ(color.blue(), c.blue / 255.0);
    EXPECT_DOUBLE_EQ(color.alpha(), c.alpha);
  }
  EXPECT_NEAR(Color::fromHexString("#FF000080").alpha(), 0.502, 0.001);
}

TEST(Color, ComponentsAreClampedAndCompareExactly) {
  const Color orange(1.0, 0.5, 0.0);
  EXPECT_EQ(orange.components(), (Color::Components{1.0, 0.5, 0.0, 1.0}));
  EXPECT_EQ(orange, Color(1.0, 0.5, 0.0, 1.0));
  EXPECT_NE(orange, Color(1.0, 0.5, 0.001));
  EXPECT_EQ(Color(2.0, -1.0, NAN, 7.0), Color(1.0, 0.0, 0.0, 1.0));
  EXPECT_EQ(Color(), Color(0, 0, 0, 1));

  const Color faded = orange.withAlpha(0.3);
  EXPECT_EQ(faded.components(), (Color::Components{1.0, 0.5, 0.0, 0.3}));
  EXPECT_EQ(orange.alpha(), 1.0);  // the original stays
  EXPECT_EQ(orange.withAlpha(1.5).alpha(), 1.0);
}

}  // namespace
}  // namespace corvella::platform
