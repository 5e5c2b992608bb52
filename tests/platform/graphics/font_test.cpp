// Fonts: only the SDK's own font files, the system font at sizes and weights, faces
// found by name, and the sizes fonts accept.
#include "platform/graphics/font.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/text_measuring.h"
#include "tests/support/test_environment.h"

namespace corvella::platform {
namespace {

class FontTest : public ::testing::Test {
 protected:
  double widthOf(const char* text, const Font& font) const {
    TextAttributes attributes;
    attributes.font = font;
    return sizeOfText(text, attributes).width;
  }

  testing::TestEnvironment env;
};

TEST_F(FontTest, OnlyTheSdksDejaVuFamiliesAreAvailable) {
  const auto families = Font::familyNames();
  ASSERT_FALSE(families.empty()) << "no font files: is fonts-dejavu-core installed?";
  for (const auto& family : families) EXPECT_EQ(family.rfind("DejaVu", 0), 0u) << family;
  EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
}

TEST_F(FontTest, SystemFontHasTheAskedSizeAndWeight) {
  const Font regular = Font::systemFont(12);
  EXPECT_EQ(regular.familyName(), "DejaVu Sans");
  EXPECT_EQ(regular.pointSize(), 12);
  EXPECT_EQ(regular.weight(), FontWeight::Regular);
  EXPECT_EQ(Font(), regular) << "the default font";
  EXPECT_EQ(Font::systemFont(16, FontWeight::Semibold).weight(), FontWeight::Semibold);
  EXPECT_EQ(Font::boldSystemFont(16), Font::systemFont(16, FontWeight::Bold));

  // Heavier faces are wider; DejaVu Sans has no semibold face, so semibold shows as bold.
  const double normal = widthOf("Lecture hall", regular);
  const double bold = widthOf("Lecture hall", Font::boldSystemFont(12));
  EXPECT_GT(bold, normal * 1.05);
  EXPECT_DOUBLE_EQ(widthOf("Lecture hall", Font::systemFont(12, FontWeight::Semibold)), bold);
  // Text widths follow the size exactly: no hinting rounds them.
  EXPECT_NEAR(widthOf("Lecture hall", Font::systemFont(24)), 2 * normal, 0.01);
}

TEST_F(FontTest, FacesAreFoundByFullNamePostScriptNameOrFamilyInAnyCase) {
  struct Case {
    const char* name;
    const char* family;
    FontWeight weight;
    bool italic;
  } cases[] = {
      {"DejaVu Serif", "DejaVu Serif", FontWeight::Regular, false},
      {"dejavu sans bold", "DejaVu Sans", FontWeight::Bold, false},
      {"DejaVuSans-BoldOblique", "DejaVu Sans", FontWeight::Bold, true},
      {"DEJAVU SANS MONO", "DejaVu Sans Mono", FontWeight::Regular, false},
      {"DejaVu Sans ExtraLight", "DejaVu Sans", FontWeight::Thin, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto font = Font::fontWithName(c.name, 14);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->familyName(), c.family);
    EXPECT_EQ(font->weight(), c.weight);
    EXPECT_EQ(font->isItalic(), c.italic);
    EXPECT_EQ(font->pointSize(), 14);
  }
  // A monospaced face measures as one: "iii" as wide as "MMM".
  const Font mono = *Font::fontWithName("DejaVu Sans Mono", 12);
  EXPECT_DOUBLE_EQ(widthOf("iii", mono), widthOf("MMM", mono));
}

TEST_F(FontTest, AMissingFontIsNoneAndTheCallerFallsBack) {
  for (const char* name : {"Arial Bold", "Helvetica", "", "DejaVu", "DejaVu Sans Bold Extra"})
    EXPECT_FALSE(Font::fontWithName(name, 14)) << name;
  // The map label font's rule: "Arial Bold" when available, else the bold system font.
  const Font label = Font::fontWithName("Arial Bold", 14).value_or(Font::boldSystemFont(14));
  EXPECT_EQ(label, Font::boldSystemFont(14));
}

TEST_F(FontTest, SizesOutsideTheUsableRangeAreReplacedAndResizingKeepsTheFace) {
  for (double size : {0.0, -3.0, double(NAN)})
    EXPECT_EQ(Font::systemFont(size).pointSize(), kDefaultFontSize) << size;
  EXPECT_EQ(Font::systemFont(1e9).pointSize(), kMaxFontSize);
  EXPECT_EQ(Font::systemFont(INFINITY).pointSize(), kMaxFontSize);

  const Font italic = *Font::fontWithName("DejaVu Serif Bold Italic", 10);
  const Font larger = italic.withSize(40);
  EXPECT_EQ(larger.familyName(), "DejaVu Serif");
  EXPECT_EQ(larger.weight(), FontWeight::Bold);
  EXPECT_TRUE(larger.isItalic());
  EXPECT_EQ(larger.pointSize(), 40);
  EXPECT_EQ(larger.withSize(10), italic);
  EXPECT_EQ(larger.withSize(10).hash(), italic.hash());
  EXPECT_NE(larger.hash(), italic.hash());
}

}  // namespace
}  // namespace corvella::platform
