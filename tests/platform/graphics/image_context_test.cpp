/*
 * Tests of drawing into an off-screen ImageContext and reading the result back as an Image. The
 * usual path is create (a size in points, an opaque flag, a scale), then colours or other state,
 * then drawing, then takeImage, whose pixels are probed at positions given in points. State
 * applies only to the drawing that follows it, so the order of calls within a test matters.
 * takeImage leaves the context usable, and several tests draw and take again; finishImage ends it.
 */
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

using testing::colorsAt;

// Source pixels (premultiplied ARGB).
constexpr std::uint32_t kRedPixel = 0xFFFF0000;
constexpr std::uint32_t kBluePixel = 0xFF0000FF;

// Drawn pixels are compared exactly, but for half-way colours, which may round one step
// either way (two once a half-transparent pixel is un-premultiplied).
constexpr int kExact = 0;
constexpr int kOneStep = 1;
const Color kTransparent = Color(0, 0, 0, 0);
const Color kRed = Color(1, 0, 0);
const Color kBlue = Color(0, 0, 1);
const Color kBlack = Color(0, 0, 0);

// The corner probes lie outside the rounding circle: (0.5, 0.5) is 7.5 points from the centre (8,
// 8) on both axes, about 10.6 away, more than the radius of 8. (8, 0.5) is where the top edge
// becomes straight, so a larger radius would leave it uncovered.
TEST(ImageContext, ARoundedRectangleLeavesItsCornersTransparent) {
  auto context = ImageContext::create({40, 20}, false, 2.0);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->pixelSize(), (PixelSize{80, 40}));
  context->setFillColor(Color(1, 0, 0));
  context->fillRoundedRect({{0, 0}, {40, 20}}, 8);
  auto image = context->takeImage();
  ASSERT_NE(image, nullptr);
  // The image carries the context's scale, so 80 x 40 pixels still measure 40 x 20 points.
  EXPECT_EQ(image->scale(), 2.0);
  EXPECT_EQ(image->size(), (Size{40, 20}));
  EXPECT_TRUE(colorsAt(*image,
                       {{{0.5, 0.5}, kTransparent, "a corner"},
                        {{39.5, 0.5}, kTransparent, "a corner"},
                        {{0.5, 19.5}, kTransparent, "a corner"},
                        {{39.5, 19.5}, kTransparent, "a corner"},
                        {{20, 10}, kRed},
                        {{8, 0.5}, kRed},
                        {{39.5, 10}, kRed},
                        {{0.5, 10}, kRed}},
                       kExact));
}

TEST(ImageContext, EllipsesFillAndStrokeTheirRectangle) {
  auto context = ImageContext::create({20, 20}, false, 1.0);
  // An alpha of 0.5 is 127.5 in 255ths and is expected as 128, hence the 128 / 255.0 below.
  context->setFillColor(Color(0, 0, 1).withAlpha(0.5));
  context->fillEllipse({{0, 0}, {20, 10}});
  context->setStrokeColor(Color(1, 0, 0));
  // The stroke straddles the outline, one point to either side at this width. The ellipse's top at
  // y = 10 is painted from 9 to 11 and its bottom at y = 20 from 19 to the image's edge, so the
  // probes at y = 10 and y = 19 are fully covered and can be compared exactly.
  context->setLineWidth(2);
  context->strokeEllipse({{0, 10}, {20, 10}});
  auto image = context->takeImage();
  EXPECT_TRUE(
      colorsAt(*image, {{{10, 5}, Color(0, 0, 1, 128 / 255.0), "half-transparent blue"}}, 2 * kOneStep));
  EXPECT_TRUE(colorsAt(*image,
                       {{{1, 1}, kTransparent, "outside the ellipse, in its rectangle's corner"},
                        {{10, 15}, kTransparent, "inside the stroked one"},
                        {{10, 10}, kRed, "on its outline"},
                        {{10, 19}, kRed, "on its outline"}},
                       kExact));
}

TEST(ImageContext, RestoringBringsBackTheSavedColoursAndLineWidth) {
  auto context = ImageContext::create({10, 10}, false, 1.0);
  context->setFillColor(Color(1, 0, 0));
  // Red is what gets saved. The left half is filled while blue is current, the right half after
  // the restore, so each half shows which colour was in force.
  context->saveState();
  context->setFillColor(Color(0, 0, 1));
  context->fillRoundedRect({{0, 0}, {5, 10}}, 0);
  context->restoreState();
  context->restoreState();  // nothing saved: nothing happens
  context->fillRoundedRect({{5, 0}, {5, 10}}, 0);
  auto image = context->takeImage();
  EXPECT_TRUE(colorsAt(*image, {{{2, 5}, kBlue}, {{7, 5}, kRed}}, kExact));
}

TEST(ImageContext, ImagesAreStretchedIntoTheirRectangle) {
  // 2 x 1 pixels, red then blue, drawn into 8 x 4 points at (2, 2).
  std::vector<std::uint8_t> bytes(8);
  // ARGB32 pixels are 32-bit words in the machine's byte order, so whole words are copied rather
  // than single bytes written.
  std::memcpy(bytes.data(), &kRedPixel, 4);
  std::memcpy(bytes.data() + 4, &kBluePixel, 4);
  auto source = Image::fromPixels(PixelFormat::ARGB32, 2, 1, 8, bytes);
  auto context = ImageContext::create({12, 8}, false, 3.0);
  // Each source pixel becomes 4 x 4 points, 12 x 12 pixels at scale 3. The colour probes stay near
  // opposite corners, away from x = 6 where red meets blue and scaling might mix them; the
  // rectangle ends at (10, 6).
  context->drawImage(*source, {2, 2, 8, 4});
  auto image = context->takeImage();
  EXPECT_TRUE(colorsAt(*image,
                       {{{2.2, 2.2}, kRed},
                        {{9.8, 5.8}, kBlue},
                        {{1.5, 4}, kTransparent, "left of the rectangle"},
                        {{10.5, 4}, kTransparent, "right of it"},
                        {{6, 6.5}, kTransparent, "below it"}},
                       kExact));

  // Coverage-only images draw black of their coverage.
  auto mask = Image::fromPixels(PixelFormat::A8, 1, 1, 1, {0xFF});
  // The same context is still drawn into after takeImage. This point lies outside the stretched
  // picture, so the black can only come from the mask.
  context->drawImage(*mask, {0, 0, 1, 1});
  EXPECT_TRUE(colorsAt(*context->takeImage(), {{{0.5, 0.5}, kBlack}}, kExact));
}

TEST(ImageContext, OpaqueDrawingsStartBlackAndTheScreenScaleIsTheDefault) {
  testing::TestEnvironment env;
  MainScreen::setScale(3.0);
  // Without a scale argument the context takes the main screen's, which is shared by the whole
  // process; hence the test environment here, while the other tests pass their scale explicitly.
  auto context = ImageContext::create({10, 5}, true);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->scale(), 3.0);
  EXPECT_EQ(context->pixelSize(), (PixelSize{30, 15}));
  context->setFillColor(Color(1, 1, 1).withAlpha(0.5));
  context->fillRoundedRect({{0, 0}, {5, 5}}, 0);
  auto image = context->takeImage();
  EXPECT_TRUE(colorsAt(*image, {{{8, 2}, kBlack}}, kExact));
  // Half white over the opaque black start gives about 0.5 * 255 = 127.5 in every channel, so 127
  // or 128 may come out, and the result stays fully opaque.
  EXPECT_TRUE(colorsAt(
      *image, {{{2, 2}, Color(128 / 255.0, 128 / 255.0, 128 / 255.0), "half white over black"}}, kOneStep));
}

// Each bad value is followed by ordinary use of the same context, to show that it does not put the
// context into a lasting error state.
TEST(ImageContext, DegenerateShapesDrawNothingAndLeaveTheContextWorking) {
  auto context = ImageContext::create({4, 4}, false, 1.0);
  // A NaN width must make the stroke draw nothing, not fall back to a width that would leave
  // pixels behind.
  context->setLineWidth(NAN);
  context->strokeEllipse({{0, 0}, {4, 4}});
  context->setLineWidth(1);
  context->fillEllipse({{1, 1}, {0, 3}});
  context->drawImage(*Image::transparent({1, 1}, 1.0), {0, 0, INFINITY, 1});
  const auto untouched = context->takeImage();
  // Transparent premultiplied pixels are all zero bytes, so one stray pixel from any of the three
  // calls above is caught here.
  for (auto byte : untouched->bytes()) ASSERT_EQ(byte, 0);
  // From (4, 4) a size of -4 x -4 covers (0, 0) to (4, 4). The NaN radius must not stop the fill,
  // and black is the fill colour of a context where none was set.
  context->fillRoundedRect({{4, 4}, {-4, -4}}, NAN);  // a negative size counts from the other corner
  EXPECT_TRUE(colorsAt(*context->takeImage(), {{{2, 2}, kBlack}}, kExact));
}

TEST(ImageContext, PathsFillByTheirRuleAndStrokeWithTheirCaps) {
  using testing::colorNear;
  using testing::pixelAtPoint;
  // A square with a square inside, both drawn the same way round.
  DrawingPath rings;
  rings.addPolygon({{0, 0}, {30, 0}, {30, 30}, {0, 30}});
  // The point (15, 15) is inside both squares, so its winding number is 2: even, hence a hole for
  // EvenOdd, but not zero, hence filled for NonZero. With the inner square drawn the other way
  // round it would be 0 and both rules would leave a hole. (5, 15) has winding 1 and is filled by
  // both.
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
    // A single segment has no corner, so the join has no effect on what is probed; the two runs
    // differ only by their cap.
    context->setLineJoin(LineJoin::Round);
    context->strokePath(line);
    const auto image = context->takeImage();
    // The line covers y from 7 to 13, so (20, 8) is inside and (20, 14.5) below it. The whole
    // pixel around (31.5, 10.5) is within about 2.3 points of the end at (30, 10), inside a round
    // cap's radius of 3.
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
  // With y pointing down, a quarter turn takes (x, y) to (-y, x).
  context->rotateBy(std::numbers::pi / 2);
  context->scaleBy(0, 1);  // cannot be undone: ignored
  context->translateBy(NAN, 0);
  // Later transformations act on the coordinates first, so a point (x, y) of the bar lands at (20
  // - y, 20 + 2x). The bar therefore covers x from 18 to 22 and y from 20 to 36. The probe at y =
  // 34.5 is red only if the doubling took effect, since otherwise the bar would end at 28.
  context->concatenate({2, 0, 0, 1, 0, 0});  // twice as long
  context->fillRoundedRect({{0, -2}, {8, 4}}, 0);
  context->restoreState();
  auto image = context->takeImage();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {20.5, 34.5}), red));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {30, 20.5}), transparent));

  context->saveState();
  // The clip, alpha and blue fill are set inside a second save, over the red chosen before the
  // first one. Both shapes below are 40 points wide, so only the clip can keep them left of x =
  // 10.
  context->clipToRect({{0, 0}, {10, 40}});
  context->setAlpha(0.5);
  context->setFillColor(blue);
  context->fillRoundedRect({{0, 0}, {40, 10}}, 0);
  // In little-endian order these bytes are the word 0xFFFF0000, opaque red. Its result at half
  // alpha shows that setAlpha applies to images as well as fills.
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

// Fills only the left half, so that the right half can reveal whether a fill after finishImage
// still reaches the image already handed over. Once finished, both ways of getting an image return
// null.
TEST(ImageContext, FinishingHandsOverTheDrawingAndEndsIt) {
  auto context = ImageContext::create({4, 2}, false, 2.0);
  context->setFillColor(Color(0, 0, 1));
  context->fillRoundedRect({{0, 0}, {2, 2}}, 0);
  const auto image = context->finishImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->scale(), 2.0);
  EXPECT_TRUE(colorsAt(*image, {{{1, 1}, kBlue}, {{3, 1}, kTransparent}}, kExact));
  context->fillRoundedRect({{0, 0}, {4, 2}}, 0);  // does nothing
  EXPECT_EQ(context->takeImage(), nullptr);
  EXPECT_EQ(context->finishImage(), nullptr);
  EXPECT_TRUE(colorsAt(*image, {{{3, 1}, kTransparent}}, kExact));
}

// A size that is zero, negative or NaN counts as Empty, a bad scale as InvalidArgument. A width of
// 1e12 does not fit in a 32-bit integer, so the limit has to be checked before the size is
// narrowed.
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
    // A new error for every case, so a code left by the previous one cannot make this one pass.
    HXError error;
    EXPECT_EQ(ImageContext::create(c.size, false, c.scale, &error), nullptr);
    EXPECT_EQ(error.code, c.code) << c.size.width << " x " << c.size.height << " @" << c.scale;
  }
}

}  // namespace
}  // namespace corvella::platform
