#include "platform/graphics/image_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/graphics/image_error.h"
#include "platform/graphics/main_screen.h"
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
