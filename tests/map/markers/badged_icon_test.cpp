// Badged icons: where the icon and the badge lie on the canvas, the badge's colour in its
// rectangle (pixel probes), icons drawn pixel for pixel at the screen's scale, and the
// badge cache: whole configurations as keys, memory warnings, concurrent callers.
#include <gtest/gtest.h>

#include <thread>

#include "map/internal/HXBadgedIconCache.h"
#include "map/markers/HXBadgedIcon.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/main_screen.h"
#include "platform/graphics/text_measuring.h"
#include "platform/runtime/application.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

using platform::Color;
using platform::Rect;
using platform::Size;

const Color kIconColor(0, 0.6, 0);
const Color kBadgeColor(0, 0, 1);

HXImagePtr solidIcon(Size points, double scale) {
  auto context = platform::ImageContext::create(points, false, scale);
  context->setFillColor(kIconColor);
  context->fillRoundedRect({{0, 0}, points}, 0);
  return context->finishImage();
}

void expectRect(const Rect& rect, const Rect& expected) {
  EXPECT_NEAR(rect.origin.x, expected.origin.x, 1e-9);
  EXPECT_NEAR(rect.origin.y, expected.origin.y, 1e-9);
  EXPECT_NEAR(rect.size.width, expected.size.width, 1e-9);
  EXPECT_NEAR(rect.size.height, expected.size.height, 1e-9);
}

class BadgedIconTest : public ::testing::Test {
 protected:
  void SetUp() override { HXBadgedIconCache::shared().clear(); }
  void TearDown() override { HXBadgedIconCache::shared().clear(); }

  // A configuration whose badge is 14 x 14: a digit in an 8-point font, padded to 14.
  HXBadgedIconConfiguration fourteenPointBadge(HXImagePtr icon, const HXBagdePosition& position) {
    HXBadgedIconConfiguration configuration(std::move(icon), "5");
    configuration.setBadgeFont(platform::Font::systemFont(8));
    platform::TextAttributes attributes;
    attributes.font = configuration.badgeFont();
    const auto text = platform::sizeOfText("5", attributes);
    EXPECT_LT(text.width, text.height);
    configuration.setBadgePadding((14 - text.height) / 2);
    configuration.setBadgeBackgroundColor(kBadgeColor);
    configuration.setBagdePosition(position);
    return configuration;
  }

  TestPlatform platform;
  TestEnvironment environment;
};

TEST_F(BadgedIconTest, BadgeAtBottomLeftGrowsTheCanvasOnlyAsFarAsItNeeds) {
  auto placed = HXBadgedIcon::layout({24, 24}, {10, 10}, 2, HXBagdePosition::bottomLeft());
  EXPECT_NEAR(placed.canvas.width, 35.6, 1e-9);
  EXPECT_NEAR(placed.canvas.height, 35.6, 1e-9);
  expectRect(placed.icon, {{5.8, 5.8}, {24, 24}});
  expectRect(placed.badge, {{1.2, 20.4}, {14, 14}});

  // A 2 x 2 badge fits on the icon: the canvas stays 24 x 24.
  placed = HXBadgedIcon::layout({24, 24}, {0, 0}, 1, HXBagdePosition::bottomLeft());
  EXPECT_EQ(placed.canvas, (Size{24, 24}));
  expectRect(placed.badge, {{1.4, 20.6}, {2, 2}});

  // A text narrower than tall gives a round badge: as wide as it is tall.
  placed = HXBadgedIcon::layout({24, 24}, {5, 10}, 2, HXBagdePosition::topRight());
  EXPECT_EQ(placed.badge.size, (Size{14, 14}));
  // Without an icon the canvas is the badge.
  placed = HXBadgedIcon::layout({0, 0}, {30, 10}, 2, HXBagdePosition::topRight());
  EXPECT_EQ(placed.canvas, (Size{34, 14}));
  expectRect(placed.badge, {{0, 0}, {34, 14}});
}

TEST_F(BadgedIconTest, BadgedIconHasTheBadgeColourInItsRectangleAndTheIconInTheMiddle) {
  platform::MainScreen::setScale(2);
  const auto image = HXBadgedIcon::badgedIconWithConfig(
      fourteenPointBadge(solidIcon({24, 24}, 2), HXBagdePosition::bottomLeft()));
  ASSERT_TRUE(image);
  EXPECT_DOUBLE_EQ(image->scale(), 2);
  EXPECT_EQ(image->pixelWidth(), platform::Image::pixelsForPoints(35.6, 2));
  EXPECT_EQ(image->pixelHeight(), platform::Image::pixelsForPoints(35.6, 2));

  // The badge: its colour fills (1.2, 20.4)-(15.2, 34.4), the white digit in its middle.
  const auto badge = boundingBoxOfColor(*image, kBadgeColor);
  ASSERT_TRUE(badge);
  EXPECT_NEAR(badge->minX, 2.4, 1);
  EXPECT_NEAR(badge->maxX + 1, 30.4, 1);  // the last pixel inside the edge
  EXPECT_NEAR(badge->minY, 40.8, 1);
  EXPECT_NEAR(badge->maxY + 1, 68.8, 1);
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {8.2, 21.6}), kBadgeColor));
  EXPECT_TRUE(boundingBoxOfColor(*image, Color(1, 1, 1)));
  // Round: the corners of its rectangle show the icon or nothing, not the badge.
  EXPECT_FALSE(colorNear(pixelAtPoint(*image, {1.4, 20.6}), kBadgeColor));

  // The icon: (5.8, 5.8)-(29.8, 29.8).
  const auto icon = boundingBoxOfColor(*image, kIconColor);
  ASSERT_TRUE(icon);
  EXPECT_NEAR(icon->minX, 11.6, 1);
  EXPECT_NEAR(icon->maxX + 1, 59.6, 1);
  EXPECT_NEAR(icon->minY, 11.6, 1);
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {20, 10}), kIconColor));
}

TEST_F(BadgedIconTest, IconIsDrawnPixelForPixelAtTheScreensScale) {
  platform::MainScreen::setScale(3);
  const auto image = HXBadgedIcon::badgedIconWithConfig(
      fourteenPointBadge(solidIcon({30, 30}, 1), HXBagdePosition::bottomRight()));
  ASSERT_TRUE(image);
  // The 30-pixel icon is 10 points on this screen.
  EXPECT_NEAR(image->size().width, 0.9 * 10 + 14, 0.34);
  const auto icon = boundingBoxOfColor(*image, kIconColor);
  ASSERT_TRUE(icon);
  EXPECT_NEAR(icon->maxX - icon->minX + 1, 30, 1);
}

TEST_F(BadgedIconTest, WithoutIconTheImageIsTheBadgeAlone) {
  HXBadgedIconConfiguration configuration(nullptr, "12 °C");
  platform::TextAttributes attributes;
  attributes.font = configuration.badgeFont();
  const auto text = platform::sizeOfText("12 °C", attributes);
  const auto image = HXBadgedIcon::badgedIconWithConfig(configuration);
  ASSERT_TRUE(image);
  EXPECT_NEAR(image->size().width, text.width + 4, 1);
  EXPECT_NEAR(image->size().height, text.height + 4, 1);
}

// The cache must not hand one configuration's image to another whose hash is the same:
// position and padding enter the hash only through the whole part of x x padding x y.
TEST_F(BadgedIconTest, ConfigurationsWithEqualHashesGetTheirOwnImages) {
  const auto icon = solidIcon({24, 24}, 1);
  HXBadgedIconConfiguration topRight(icon, "7");
  HXBadgedIconConfiguration topLeft(icon, "7");
  topLeft.setBagdePosition(HXBagdePosition::topLeft());
  HXBadgedIconConfiguration padded(icon, "7");
  padded.setBadgePadding(3);
  ASSERT_EQ(topRight.hash(), topLeft.hash());
  ASSERT_EQ(topRight.hash(), padded.hash());

  const auto a = HXBadgedIcon::badgedIconWithConfig(topRight);
  const auto b = HXBadgedIcon::badgedIconWithConfig(topLeft);
  const auto c = HXBadgedIcon::badgedIconWithConfig(padded);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(boundingBoxOfColor(*a, Color(1.0 / 3, 1.0 / 3, 1.0 / 3)),
            boundingBoxOfColor(*b, Color(1.0 / 3, 1.0 / 3, 1.0 / 3)));
  EXPECT_NE(a->size(), c->size());
  // An equal configuration (a new but identical icon) is answered from the cache.
  EXPECT_EQ(HXBadgedIcon::badgedIconWithConfig(HXBadgedIconConfiguration(solidIcon({24, 24}, 1), "7")), a);
  EXPECT_EQ(HXBadgedIconCache::shared().count(), 3u);
}

TEST_F(BadgedIconTest, MemoryWarningEmptiesTheBadgeCacheAndTheNextRequestDrawsAgain) {
  HXBadgedIconConfiguration configuration(solidIcon({24, 24}, 1), "3");
  const auto first = HXBadgedIcon::badgedIconWithConfig(configuration);
  EXPECT_EQ(HXBadgedIcon::badgedIconWithConfig(configuration), first);
  platform::Application::shared().didReceiveMemoryWarning();
  platform.drainMain();
  EXPECT_EQ(HXBadgedIconCache::shared().count(), 0u);
  const auto again = HXBadgedIcon::badgedIconWithConfig(configuration);
  EXPECT_NE(again, first);
  EXPECT_EQ(HXBadgedIcon::badgedIconWithConfig(configuration), again);
}

// Badges are built on a concurrent queue while the main thread may empty the cache (run
// under ThreadSanitizer in CI).
TEST_F(BadgedIconTest, ConcurrentCallersAndMemoryWarnings) {
  const auto icon = solidIcon({24, 24}, 1);
  std::vector<std::thread> builders;
  std::atomic<int> drawn{0};
  for (int t = 0; t < 3; ++t) {
    builders.emplace_back([&, t] {
      for (int i = 0; i < 60; ++i) {
        HXBadgedIconConfiguration configuration(icon, std::to_string((i + t) % 7));
        if (HXBadgedIcon::badgedIconWithConfig(configuration)) drawn.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < 20; ++i) HXBadgedIconCache::shared().clear();
  for (auto& b : builders) b.join();
  EXPECT_EQ(drawn.load(), 180);
  EXPECT_LE(HXBadgedIconCache::shared().count(), 7u);
}

}  // namespace
}  // namespace corvella::testing
