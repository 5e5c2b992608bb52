// Cluster images: the count badge (capped at 99) at the top right of the first location's
// type icon, the generic disc when that location has no type icon, and the dark grey disc.
#include <gtest/gtest.h>

#include "Public/data/records/HXLocation.h"
#include "Public/data/records/display/HXLocationDisplayRule.h"
#include "map/markers/HXClusterImageRenderer.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/main_screen.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

using platform::Color;
using platform::Size;

const Color kGreen(0, 0.6, 0);
const Color kRed(1, 0, 0);
const Color kWhite(1, 1, 1);

// The rule is attached even without a colour, so std::nullopt means a type rule that has no icon,
// not a location that has no rule.
std::shared_ptr<HXLocation> locationWithTypeIcon(const std::optional<Color>& color) {
  auto location = std::make_shared<HXLocation>();
  auto rule = std::make_shared<HXLocationDisplayRule>();
  if (color) {
    // One flat colour survives being stretched, so a test can find the icon in the cluster image
    // by searching for that colour.
    auto context = platform::ImageContext::create({32, 32}, true, 1.0);
    context->setFillColor(*color);
    context->fillRoundedRect({{0, 0}, {32, 32}}, 0);
    rule->setIcon(context->finishImage());
  }
  location->setTypeDisplayRule(rule);
  return location;
}

// The pixel sizes are compared first because the loop reads b at a's coordinates. The pixels must
// match exactly; the scale of the two images is not compared.
bool samePixels(const platform::Image& a, const platform::Image& b) {
  if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
  for (int y = 0; y < a.pixelHeight(); ++y)
    for (int x = 0; x < a.pixelWidth(); ++x)
      if (a.argbPixel(x, y) != b.argbPixel(x, y)) return false;
  return true;
}

class ClusterImageTest : public ::testing::Test {
 protected:
  TestPlatform platform;
  TestEnvironment environment;
  // Members are built in the order they are declared, so the test platform and environment stand
  // before the shared renderer is fetched.
  std::shared_ptr<HXClusterImageRenderer> renderer = HXClusterImageRenderer::sharedInstance();
};

TEST_F(ClusterImageTest, CountsOfNinetyNineAndMoreShowNinetyNine) {
  EXPECT_EQ(HXClusterImageRenderer::countText(150), "99");
  EXPECT_EQ(HXClusterImageRenderer::countText(99), "99");
  EXPECT_EQ(HXClusterImageRenderer::countText(7), "7");
  const auto of150 = renderer->badgeImageWithCount(150);
  const auto of99 = renderer->badgeImageWithCount(99);
  // The image for 98 shows that the comparison can fail: without it, badges drawn with no digits
  // at all would pass as equal.
  const auto of98 = renderer->badgeImageWithCount(98);
  ASSERT_TRUE(of150 && of99 && of98);
  EXPECT_TRUE(samePixels(*of150, *of99));
  EXPECT_FALSE(samePixels(*of150, *of98));
  // The badge: a red disc with a white border.
  EXPECT_EQ(of150->size(), (Size{20, 20}));
  // The probes go down the badge's middle column: 0.5 points from the top is still in the border,
  // 2.5 points is past it and in the red. The border gets the wider tolerance because its edge
  // pixels may be blended.
  EXPECT_TRUE(colorNear(pixelAtPoint(*of150, {10, 2.5}), kRed));
  EXPECT_TRUE(colorNear(pixelAtPoint(*of150, {10, 0.5}), kWhite, 40));
}

TEST_F(ClusterImageTest, ClusterImageHasTheFirstTypeIconLowerLeftAndTheBadgeTopRight) {
  // Two pixels per point from here on. pixelAtPoint is given points, while boundingBoxOfColor
  // answers in pixels, hence the doubled numbers below.
  platform::MainScreen::setScale(2);
  const auto size = HXClusterImageRenderer::sizeForClusterWithCount(150);
  EXPECT_EQ(size, (Size{40, 36}));
  const auto image = HXClusterImageRenderer::imageForCluster(150, size, {locationWithTypeIcon(kGreen)});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), size);
  EXPECT_DOUBLE_EQ(image->scale(), 2);
  // The icon stretched over (0, 4)-(32, 36), under the badge over (16, 0)-(36, 20).
  const auto icon = boundingBoxOfColor(*image, kGreen);
  ASSERT_TRUE(icon);
  // The 32 points across make 64 pixel columns, 0 to 63, and points 4 to 36 downwards make rows 8
  // to 71. The badge hides only the upper right of the icon, so the green still reaches all four
  // edges.
  EXPECT_EQ(icon->minX, 0);
  EXPECT_EQ(icon->maxX, 63);
  EXPECT_EQ(icon->minY, 2 * 4);
  EXPECT_EQ(icon->maxY, 71);
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {2, 30}), kGreen));
  // The badge starts at x = 16, so 26 is its middle column, the counterpart of x = 10 in the badge
  // test.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {26, 2.5}), kRed));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {38, 2}), Color(0, 0, 0, 0)));  // right of the badge
  // The badge casts its shadow downwards: darker pixels just under its disc.
  const auto underBadge = pixelAtPoint(*image, {26, 21});
  EXPECT_GT(underBadge.alpha, 0);
}

TEST_F(ClusterImageTest, FirstLocationWithoutTypeIconGivesTheGenericDiscEvenWhenOthersHaveIcons) {
  // The second location's green icon is the trap: a search for any location with an icon would
  // draw it, while the first location alone has to decide.
  const auto image = HXClusterImageRenderer::imageForCluster(
      7, {40, 36}, {locationWithTypeIcon(std::nullopt), locationWithTypeIcon(kGreen)});
  ASSERT_TRUE(image);
  EXPECT_FALSE(boundingBoxOfColor(*image, kGreen));
  // Half-transparent light grey inside, dark grey border.
  const auto inside = pixelAtPoint(*image, {8, 26});
  EXPECT_TRUE(colorNear(inside, Color(2.0 / 3, 2.0 / 3, 2.0 / 3, 0.5), 12)) << inside;
  // Row 20 is the middle of the icon's box, which runs from 4 to 36. A disc filling that box
  // reaches furthest left there, so half a point in meets the border.
  const auto border = pixelAtPoint(*image, {0.5, 20});
  EXPECT_TRUE(colorNear(border, Color(1.0 / 3, 1.0 / 3, 1.0 / 3), 40)) << border;
  // No cluster rectangle: nothing to draw.
  EXPECT_FALSE(HXClusterImageRenderer::imageForCluster(7, {0, 0}, {}));
}

TEST_F(ClusterImageTest, DarkGreyDiscCarriesTheCountInWhite) {
  const auto image = renderer->imageForCluster_darkGreyCircleWithCount(150, {40, 40});
  ASSERT_TRUE(image);
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {6, 20}), Color(0.33333, 0.33333, 0.33333)));
  const auto digits = boundingBoxOfColor(*image, kWhite);
  ASSERT_TRUE(digits);
  // The bounding box is in pixels, so comparing its middle with 20, half of the 40 points, relies
  // on a scale of 1.
  EXPECT_NEAR((digits->minX + digits->maxX) / 2.0, 20, 2);
  EXPECT_EQ(blobCountOfColor(*image, kWhite, 8, 4), 2);  // "9" and "9"
}

}  // namespace
}  // namespace corvella::testing
