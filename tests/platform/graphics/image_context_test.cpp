#include "platform/graphics/image_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/graphics/image_error.h"
#include "platform/graphics/main_screen.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/test_environment.h"

namespace corvella::platform {
namespace {

constexpr std::uint32_t kTransparent = 0x00000000;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;

// The pixel under a point (in points) of an image.
std::uint32_t at(const Image& image, double x, double y) {
  return image.argbPixel(static_cast<int>(x * image.scale()), static_cast<int>(y * image.scale()));
}

// Whether every channel of two pixels differs by at most 1 (half-way colours may round
// either way).
::testing::AssertionResult nearly(std::uint32_t actual, std::uint32_t expected) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
    if (a - e > 1 || e - a > 1)
      return ::testing::AssertionFailure() << std::hex << actual << " is not about " << expected;
  }
  return ::testing::AssertionSuccess();
}

TEST(ImageContext, ARoundedRectangleLeavesItsCornersTransparent) {
  auto context = ImageContext::create({40, 20}, false, 2.0);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->pixelSize(), (PixelSize{80, 40}));
  context->setFillColor(Color(1, 0, 0));
  context->fillRoundedRect({{0, 0}, {40, 20}}, 8);
  auto image = context->takeImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->scale(), 2.0);
  EXPECT_EQ(image->size(), (Size{40, 20}));
  for (auto [x, y] : {std::pair{0.5, 0.5}, {39.5, 0.5}, {0.5, 19.5}, {39.5, 19.5}})
    EXPECT_EQ(at(*image, x, y), kTransparent) << x << "," << y;
  for (auto [x, y] : {std::pair{20.0, 10.0}, {8.0, 0.5}, {39.5, 10.0}, {0.5, 10.0}})
    EXPECT_EQ(at(*image, x, y), kRed) << x << "," << y;
}

TEST(ImageContext, EllipsesFillAndStrokeTheirRectangle) {
  auto context = ImageContext::create({20, 20}, false, 1.0);
  context->setFillColor(Color(0, 0, 1).withAlpha(0.5));
  context->fillEllipse({{0, 0}, {20, 10}});
  context->setStrokeColor(Color(1, 0, 0));
  context->setLineWidth(2);
  context->strokeEllipse({{0, 10}, {20, 10}});
  auto image = context->takeImage();
  EXPECT_TRUE(nearly(at(*image, 10, 5), 0x80000080u));  // half-transparent blue, premultiplied
  EXPECT_EQ(at(*image, 1, 1), kTransparent);            // outside the ellipse, in its rectangle's corner
  EXPECT_EQ(at(*image, 10, 15), kTransparent);          // inside the stroked one
  EXPECT_EQ(at(*image, 10, 10), kRed);                  // on its outline
  EXPECT_EQ(at(*image, 10, 19), kRed);
}

TEST(ImageContext, RestoringBringsBackTheSavedColoursAndLineWidth) {
  auto context = ImageContext::create({10, 10}, false, 1.0);
  context->setFillColor(Color(1, 0, 0));
  context->saveState();
  context->setFillColor(Color(0, 0, 1));
  context->fillRoundedRect({{0, 0}, {5, 10}}, 0);
  context->restoreState();
  context->restoreState();  // nothing saved: nothing happens
  context->fillRoundedRect({{5, 0}, {5, 10}}, 0);
  auto image = context->takeImage();
  EXPECT_EQ(at(*image, 2, 5), kBlue);
  EXPECT_EQ(at(*image, 7, 5), kRed);
}

TEST(ImageContext, ImagesAreStretchedIntoTheirRectangle) {
  // 2 x 1 pixels, red then blue, drawn into 8 x 4 points at (2, 2).
  std::vector<std::uint8_t> bytes(8);
  std::memcpy(bytes.data(), &kRed, 4);
  std::memcpy(bytes.data() + 4, &kBlue, 4);
  auto source = Image::fromPixels(PixelFormat::ARGB32, 2, 1, 8, bytes);
  auto context = ImageContext::create({12, 8}, false, 3.0);
  context->drawImage(*source, {2, 2, 8, 4});
  auto image = context->takeImage();
  EXPECT_EQ(at(*image, 2.2, 2.2), kRed);
  EXPECT_EQ(at(*image, 9.8, 5.8), kBlue);
  EXPECT_EQ(at(*image, 1.5, 4), kTransparent);
  EXPECT_EQ(at(*image, 10.5, 4), kTransparent);
  EXPECT_EQ(at(*image, 6, 6.5), kTransparent);

  // Coverage-only images draw black of their coverage.
  auto mask = Image::fromPixels(PixelFormat::A8, 1, 1, 1, {0xFF});
  context->drawImage(*mask, {0, 0, 1, 1});
  EXPECT_EQ(at(*context->takeImage(), 0.5, 0.5), 0xFF000000u);
}

TEST(ImageContext, OpaqueDrawingsStartBlackAndTheScreenScaleIsTheDefault) {
  testing::TestEnvironment env;
  MainScreen::setScale(3.0);
  auto context = ImageContext::create({10, 5}, true);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->scale(), 3.0);
  EXPECT_EQ(context->pixelSize(), (PixelSize{30, 15}));
  context->setFillColor(Color(1, 1, 1).withAlpha(0.5));
  context->fillRoundedRect({{0, 0}, {5, 5}}, 0);
  auto image = context->takeImage();
  EXPECT_EQ(at(*image, 8, 2), 0xFF000000u);
  EXPECT_TRUE(nearly(at(*image, 2, 2), 0xFF808080u));
}

TEST(ImageContext, DegenerateShapesDrawNothingAndLeaveTheContextWorking) {
  auto context = ImageContext::create({4, 4}, false, 1.0);
  context->setLineWidth(NAN);
  context->strokeEllipse({{0, 0}, {4, 4}});
  context->setLineWidth(1);
  context->fillEllipse({{1, 1}, {0, 3}});
  context->drawImage(*Image::transparent({1, 1}, 1.0), {0, 0, INFINITY, 1});
  const auto untouched = context->takeImage();
  for (auto byte : untouched->bytes()) ASSERT_EQ(byte, 0);
  context->fillRoundedRect({{4, 4}, {-4, -4}}, NAN);  // a negative size counts from the other corner
  EXPECT_EQ(at(*context->takeImage(), 2, 2), 0xFF000000u);
}

TEST(ImageContext, PathsFillByTheirRuleAndStrokeWithTheirCaps) {
  using testing::colorNear;
  using testing::pixelAtPoint;
  // A square with a square inside, both drawn the same way round.
  DrawingPath rings;
  rings.addPolygon({{0, 0}, {30, 0}, {30, 30}, {0, 30}});
  rings.addPolygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
  const Color red(1, 0, 0), transparent(0, 0, 0, 0);
  for (auto [rule, hole] : {std::pair{FillRule::EvenOdd, transparent}, {FillRule::NonZero, red}}) {
    auto context = ImageContext::create({30, 30}, false, 2.0);
    context->setFillColor(red);
    context->fillPath(rings, rule);
    const auto image = context->takeImage();
    EXPECT_TRUE(colorNear(pixelAtPoint(*image, {15, 15}), hole));
    EXPECT_TRUE(colorNear(pixelAtPoint(*image, {5, 15}), red));
  }

  // An open line 6 points wide: round caps reach 3 points past its ends, butt caps do not.
  DrawingPath line;
  line.moveTo({10, 10});
  line.lineTo({30, 10});
  for (auto [cap, pastTheEnd] : {std::pair{LineCap::Butt, transparent}, {LineCap::Round, red}}) {
    auto context = ImageContext::create({40, 20}, false, 1.0);
    context->setStrokeColor(red);
    context->setLineWidth(6);
    context->setLineCap(cap);
    context->setLineJoin(LineJoin::Round);
    context->strokePath(line);
    const auto image = context->takeImage();
    EXPECT_TRUE(colorNear(pixelAtPoint(*image, {20, 8}), red));
    EXPECT_TRUE(colorNear(pixelAtPoint(*image, {31.5, 10.5}), pastTheEnd));
    EXPECT_TRUE(colorNear(pixelAtPoint(*image, {20, 14.5}), transparent));
  }
}

TEST(ImageContext, TransformationsAlphaAndClipApplyToLaterDrawingUntilRestored) {
  using testing::colorNear;
  using testing::pixelAtPoint;
  const Color red(1, 0, 0), blue(0, 0, 1), transparent(0, 0, 0, 0);
  auto context = ImageContext::create({40, 40}, false, 1.0);
  context->setFillColor(red);
  context->saveState();
  // Turned a quarter clockwise about (20, 20): the bar right of the centre goes below it.
  context->translateBy(20, 20);
  context->rotateBy(std::numbers::pi / 2);
  context->scaleBy(0, 1);  // cannot be undone: ignored
  context->translateBy(NAN, 0);
  context->concatenate({2, 0, 0, 1, 0, 0});  // twice as long
  context->fillRoundedRect({{0, -2}, {8, 4}}, 0);
  context->restoreState();
  auto image = context->takeImage();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {20.5, 34.5}), red));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {30, 20.5}), transparent));

  context->saveState();
  context->clipToRect({{0, 0}, {10, 40}});
  context->setAlpha(0.5);
  context->setFillColor(blue);
  context->fillRoundedRect({{0, 0}, {40, 10}}, 0);
  context->drawImage(*Image::fromPixels(PixelFormat::ARGB32, 1, 1, 4, {0, 0, 0xFF, 0xFF}),
                     {{0, 10}, {40, 4}});
  context->restoreState();
  context->fillRoundedRect({{30, 30}, {10, 10}}, 0);
  image = context->takeImage();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {5, 5}), blue.withAlpha(0.5)));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {5, 12}), red.withAlpha(0.5)));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {15, 5}), transparent)) << "outside the clip";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {35, 35}), red)) << "alpha and clip restored";
}

TEST(ImageContext, FinishingHandsOverTheDrawingAndEndsIt) {
  auto context = ImageContext::create({4, 2}, false, 2.0);
  context->setFillColor(Color(0, 0, 1));
  context->fillRoundedRect({{0, 0}, {2, 2}}, 0);
  const auto image = context->finishImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->scale(), 2.0);
  EXPECT_EQ(at(*image, 1, 1), kBlue);
  EXPECT_EQ(at(*image, 3, 1), kTransparent);
  context->fillRoundedRect({{0, 0}, {4, 2}}, 0);  // does nothing
  EXPECT_EQ(context->takeImage(), nullptr);
  EXPECT_EQ(context->finishImage(), nullptr);
  EXPECT_EQ(at(*image, 3, 1), kTransparent);
}

TEST(ImageContext, ContextsWithoutPixelsOrOverTheLimitsAreRefused) {
  struct Case {
    Size size;
    double scale;
    std::int64_t code;
  } cases[] = {
      {{0, 10}, 1, ImageErrorCode::Empty},
      {{10, -1}, 1, ImageErrorCode::Empty},
      {{NAN, 10}, 1, ImageErrorCode::Empty},
      {{10, 10}, -1, ImageErrorCode::InvalidArgument},
      {{10, 10}, INFINITY, ImageErrorCode::InvalidArgument},
      {{20000, 20000}, 1, ImageErrorCode::TooLarge},
      {{1e12, 1}, 1, ImageErrorCode::TooLarge},
  };
  for (const auto& c : cases) {
    HXError error;
    EXPECT_EQ(ImageContext::create(c.size, false, c.scale, &error), nullptr);
    EXPECT_EQ(error.code, c.code) << c.size.width << " x " << c.size.height << " @" << c.scale;
  }
}

}  // namespace
}  // namespace corvella::platform
