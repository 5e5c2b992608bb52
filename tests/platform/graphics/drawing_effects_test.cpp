// Transparency layers with their shadows, linear gradients and rounded clips: the drawing
// that views' alpha, layer shadows and gradient layers stand on.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "platform/graphics/alpha_blur.h"
#include "platform/graphics/image_context.h"
#include "tests/support/pixel_probe.h"

namespace corvella::platform {
namespace {

using testing::colorNear;
using testing::pixelAtPoint;

const Color kRed(1, 0, 0), kBlue(0, 0, 1), kWhite(1, 1, 1), kTransparent(0, 0, 0, 0);

TEST(TransparencyLayer, AHalfTransparentGroupDoesNotShowItsOwnPartsThroughEachOther) {
  auto context = ImageContext::create({40, 20}, false, 1);
  // Left: two squares drawn one by one at half alpha; right: the same as one group.
  for (double left : {0.0, 20.0}) {
    // Saved and restored in each pass, so that neither the alpha nor the fill colour carries over
    // to the next.
    context->saveState();
    context->setAlpha(0.5);
    // The alpha in force when the layer begins is applied once, to the finished group. Inside the
    // layer blue therefore covers red completely.
    if (left > 0) context->beginTransparencyLayer({{left, 0}, {20, 20}});
    context->setFillColor(kRed);
    context->fillRoundedRect({{left, 0}, {12, 20}}, 0);
    context->setFillColor(kBlue);
    // The squares are 12 wide and 8 apart, so they overlap from left + 8 to left + 12. The probes
    // at x 10 and x 30 lie in that strip, and the one at x 22 lies in red alone.
    context->fillRoundedRect({{left + 8, 0}, {12, 20}}, 0);
    if (left > 0) context->endTransparencyLayer();
    context->restoreState();
  }
  const auto image = context->takeImage();
  const auto overlapAlone = pixelAtPoint(*image, {10, 10});
  // Half-transparent blue over half-transparent red leaves 0.5 * 0.5 = 0.25 of the red, about 64
  // of 255, so 40 leaves some room.
  EXPECT_GT(overlapAlone.red, 40) << "red shows under blue when drawn alone: " << overlapAlone;
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {30, 10}), kBlue.withAlpha(0.5))) << "only blue, at half alpha";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {22, 10}), kRed.withAlpha(0.5)));
}

TEST(TransparencyLayer, KeepsOnlyItsAreaDropsStatesLeftOpenAndIgnoresAStrayEnd) {
  auto context = ImageContext::create({30, 10}, false, 1);
  context->endTransparencyLayer();  // none begun: nothing happens
  context->setAlpha(0.5);
  context->beginTransparencyLayer({{0, 0}, {10, 10}});
  context->saveState();  // left open inside the layer
  context->setFillColor(kRed);
  // Drawn 30 wide into a layer 10 wide, so that x 15 would turn red if the area did not cut it.
  context->fillRoundedRect({{0, 0}, {30, 10}}, 0);
  context->endTransparencyLayer();
  // The alpha is not set again here. Blue at half alpha shows that ending the layer also dropped
  // the state left open inside it.
  context->setFillColor(kBlue);
  context->fillRoundedRect({{20, 0}, {10, 10}}, 0);
  const auto image = context->takeImage();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {5, 5}), kRed.withAlpha(0.5)));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {15, 5}), kTransparent)) << "outside the layer's area";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {25, 5}), kBlue.withAlpha(0.5)))
      << "the alpha from before the layer";
}

TEST(TransparencyLayer, CastsABlurredShadowMovedByItsOffset) {
  auto context = ImageContext::create({60, 80}, false, 2);
  // The shadow has the layer's box moved down by 6, so it spans y 26 to 46 before blurring. The
  // layer ends at y 40, so 42 looks at the shadow inside its box and 48 just below it, while 18
  // lies 8 above the box and 70 lies 24 past it.
  context->beginTransparencyLayer({{20, 20}, {20, 20}}, Shadow{{0, 6}, 6, Color(0, 0, 0, 0.5)});
  context->setFillColor(kWhite);
  context->fillRoundedRect({{20, 20}, {20, 20}}, 0);
  context->endTransparencyLayer();
  const auto image = context->takeImage();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {30, 30}), kWhite)) << "the layer lies over its shadow";
  const auto alphaAt = [&](double y) { return pixelAtPoint(*image, {30, y}).alpha; };
  EXPECT_GT(alphaAt(42), alphaAt(48)) << "the shadow fades away from the layer";
  EXPECT_GT(alphaAt(48), 0);
  // The shadow's alpha of 0.5 is 127.5 of 255, and blurring can only spread it thinner.
  EXPECT_LT(alphaAt(42), 128) << "never darker than the shadow colour";
  EXPECT_GT(alphaAt(42), alphaAt(18)) << "the offset moves it down";
  EXPECT_EQ(alphaAt(70), 0) << "it spreads about its blur, no further";
  EXPECT_EQ(pixelAtPoint(*image, {30, 42}).red, 0) << "in the shadow's colour";
}

TEST(LinearGradient, BlendsItsStopsInOrderAndCarriesTheEndColoursOn) {
  auto context = ImageContext::create({10, 60}, false, 1);
  context->clipToRect({{0, 0}, {10, 50}});
  // The stops are given last one first: their locations decide, not their places in the list. At y
  // 25 the blend is (25 - 10) / 30 = 0.5. The end colours run on above 10 and below 40 until the
  // clip ends at 50.
  context->drawLinearGradient({{1, kBlue}, {0, kRed}}, {0, 10}, {0, 40});
  context->drawLinearGradient({}, {0, 0}, {0, 10});            // no stop: nothing
  context->drawLinearGradient({{0, kWhite}}, {0, 5}, {0, 5});  // no direction: nothing
  const auto image = context->takeImage();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {5, 2}), kRed)) << "before the start";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {5, 25}), Color(0.5, 0, 0.5), 12)) << "half way";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {5, 45}), kBlue)) << "after the end";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {5, 55}), kTransparent)) << "outside the clip";
}

TEST(RoundedClip, CutsTheCornersOffLaterDrawing) {
  auto context = ImageContext::create({20, 20}, false, 1);
  // A radius of 10 turns the 20-point square into a circle. The centre of the corner pixel is
  // about 13.4 from the middle, well outside it.
  context->clipToRoundedRect({{0, 0}, {20, 20}}, 10);
  context->setFillColor(kRed);
  context->fillRoundedRect({{0, 0}, {20, 20}}, 0);
  const auto image = context->takeImage();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {0.5, 0.5}), kTransparent));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {10, 10}), kRed));
}

TEST(AlphaBlur, SpreadsAPointLikeAGaussianAndKeepsItsWeight) {
  constexpr int side = 41, middle = 20;
  std::vector<std::uint8_t> mask(side * side, 0);
  for (int y = middle - 2; y <= middle + 2; ++y)
    for (int x = middle - 2; x <= middle + 2; ++x) mask[y * side + x] = 255;
  const int before = std::accumulate(mask.begin(), mask.end(), 0);
  blurAlphaMask(mask, side, side, side, 4);
  const int after = std::accumulate(mask.begin(), mask.end(), 0);
  // Blurring moves weight about without adding any: the sum stays near 25 * 255 = 6375. The square
  // sits 18 pixels from each edge, over four deviations, so hardly anything is lost there, and the
  // 5 percent covers rounding to bytes.
  EXPECT_NEAR(after, before, before * 0.05);
  const auto at = [&](int dx, int dy) { return mask[(middle + dy) * side + middle + dx]; };
  // A result shifted to one side, or spread differently along rows and columns, breaks these two
  // equalities.
  EXPECT_EQ(at(6, 0), at(-6, 0));
  EXPECT_EQ(at(0, 6), at(6, 0));
  EXPECT_GT(at(0, 0), at(4, 0));
  EXPECT_GT(at(4, 0), at(8, 0));
  EXPECT_LT(at(0, 0), 255);
  // A 5-pixel square (a variance of 2 a side) blurred by a Gaussian of deviation 4 is about
  // a Gaussian of variance 18: 4 pixels out it has exp(-16 / 36) of the middle's value.
  EXPECT_NEAR(static_cast<double>(at(4, 0)) / at(0, 0), std::exp(-16.0 / 36), 0.05);
  // The corner is about 28 pixels from the middle, where even a true Gaussian is far below half a
  // step of a byte.
  EXPECT_EQ(at(20, 20), 0);

  std::vector<std::uint8_t> sharp(mask.size(), 0);
  sharp[middle * side + middle] = 255;
  blurAlphaMask(sharp, side, side, side, 0.4);  // under half a pixel: unchanged
  EXPECT_EQ(sharp[middle * side + middle], 255);
}

}  // namespace
}  // namespace corvella::platform
