// Scroll views: offsets at once or animated on the platform clock, the delegate told of
// every scroll, the content drawn and touched where the offset puts it, and indicators.
#include "platform/ui/scroll_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/graphics/image_context.h"
#include "platform/ui/view_image.h"
#include "tests/platform/ui/solid_view.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
using namespace std::chrono_literals;
using corvella::testing::colorNear;
using corvella::testing::pixelAtPoint;
using corvella::testing::SolidView;

namespace {

// A 50 by 50 scroll view over content 150 high is scrolled, drawn and touched, with time moved by
// hand through TestPlatform. Since the content is exactly as wide as the view, it scrolls only
// vertically, from 0 to 100. A recorder set as delegate keeps each reported offset, so the tests
// can check how often it was told as well as where the view ended up.
const Color kRed(1, 0, 0), kBlue(0, 0, 1), kTransparent(0, 0, 0, 0);

class ScrollRecorder : public ScrollViewDelegate {
 public:
  // Reads the offset from the view during the call, so the view must have stored the new value
  // before it tells the delegate.
  void scrollViewDidScroll(ScrollView& view) override { offsets.push_back(view.contentOffset()); }
  std::vector<Point> offsets;
};

class ScrollViewTest : public ::testing::Test {
 protected:
  // The members below are initialised before this body runs, so scroll and recorder already exist.
  // Red covers content from 0 to 50 and blue from 50 to 150.
  ScrollViewTest() {
    scroll->setContentSize({50, 150});
    scroll->setDelegate(recorder);
    scroll->addSubview(std::make_shared<SolidView>(Rect{{0, 0}, {50, 50}}, kRed));
    scroll->addSubview(std::make_shared<SolidView>(Rect{{0, 50}, {50, 100}}, kBlue));
  }

  corvella::testing::TestEnvironment env;
  corvella::testing::TestPlatform platform;
  std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(Rect{{0, 0}, {50, 50}});
  std::shared_ptr<ScrollRecorder> recorder = std::make_shared<ScrollRecorder>();
};

TEST_F(ScrollViewTest, AnAnimatedOffsetLandsAfterTheAnimationOnTheClockAndTellsTheDelegateOnce) {
  scroll->setContentOffset({0, 40}, true);
  scroll->setContentOffset({0, 100}, true);  // replaces the first
  EXPECT_TRUE(scroll->isScrollAnimating());
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
  // The offset does not move gradually: one millisecond before the end it is still the old one,
  // and the last millisecond brings the whole change.
  platform.advance(kScrollAnimationDuration - 1ms);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
  EXPECT_TRUE(recorder->offsets.empty());
  platform.advance(1ms);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 100}));
  EXPECT_FALSE(scroll->isScrollAnimating());
  EXPECT_EQ(recorder->offsets, (std::vector<Point>{{0, 100}}));

  // At once: told at once; the same offset again tells nothing; an offset set at once
  // stops an animation under way.
  scroll->setContentOffset({0, 100}, true);
  EXPECT_FALSE(scroll->isScrollAnimating());
  scroll->setContentOffset({0, 60}, true);
  scroll->setContentOffset({0, 20});
  scroll->setContentOffset({0, 20}, false);
  // Runs past the moment when the stopped animation to 60 would have landed; neither the offset
  // nor the recorder may show it.
  platform.advance(kScrollAnimationDuration);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 20}));
  EXPECT_EQ(recorder->offsets, (std::vector<Point>{{0, 100}, {0, 20}}));
}

TEST_F(ScrollViewTest, ContentIsDrawnAndTouchedWhereTheOffsetPutsItInsideTheBounds) {
  // Twice as high as the scroll view, so its lower half reveals any content drawn past the bounds.
  auto root = std::make_shared<View>(Rect{{0, 0}, {50, 100}});
  root->setOpaque(false);
  root->addSubview(scroll);
  scroll->setContentOffset({0, 30});
  const auto image = imageOfView(*root, 2);
  // With offset 30, y = 10 shows content at 40, which is red, and y = 30 shows content at 60,
  // which is blue.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {25, 10}), kRed));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {25, 30}), kBlue));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {25, 70}), kTransparent)) << "cut at the bounds";
  EXPECT_EQ(root->hitTest({25, 30}), scroll->subviews()[1]);
  EXPECT_EQ(root->hitTest({25, 10}), scroll->subviews()[0]);
}

TEST_F(ScrollViewTest, FlashedIndicatorsShowForAWhileWhereTheContentScrolls) {
  scroll->setIndicatorStyle(ScrollIndicatorStyle::Black);
  // With the content hidden and the view not opaque, any alpha found in the picture must come from
  // an indicator.
  for (const auto& view : scroll->subviews()) view->setHidden(true);
  scroll->setOpaque(false);
  EXPECT_FALSE(scroll->isShowingScrollIndicators());
  scroll->flashScrollIndicators();
  EXPECT_TRUE(scroll->isShowingScrollIndicators());
  const auto shown = imageOfView(*scroll, 2);
  EXPECT_GT(pixelAtPoint(*shown, {50 - 3 - 1.25, 10}).alpha, 100) << "the vertical bar at the right edge";
  EXPECT_EQ(pixelAtPoint(*shown, {20, 50 - 3 - 1.25}).alpha, 0)
      << "no horizontal bar: the content fits across";
  platform.advance(kScrollIndicatorFlashDuration);
  EXPECT_FALSE(scroll->isShowingScrollIndicators());
  EXPECT_EQ(pixelAtPoint(*imageOfView(*scroll, 2), {50 - 3 - 1.25, 10}).alpha, 0);
}

}  // namespace
