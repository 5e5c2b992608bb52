// The load indicator: its spinner and text line over a parent view, hidden once placed,
// shown by start and hidden by stop, "Processing..." unless a text is given.
#include <gtest/gtest.h>

#include "map/control/HXLoadIndicator.h"
#include "platform/ui/view_image.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

using platform::Color;
using platform::Rect;

const Color kWhite(1, 1, 1);
const Color kBlack(0, 0, 0);
// Black letters at alpha 0.65 on white.
const Color kTextGrey(0.35, 0.35, 0.35);

// Each test gets a white parent of 300 x 120 points, large enough for the spinner (down to y 96)
// and the text view (to x 273, y 106). The members are built from top to bottom and destroyed in
// reverse, so this reference to the parent goes before the platform does.
class LoadIndicatorTest : public ::testing::Test {
 protected:
  TestPlatform platform;
  TestEnvironment environment;
  std::shared_ptr<platform::View> parent = std::make_shared<platform::View>(Rect{{0, 0}, {300, 120}});

  void SetUp() override { parent->setBackgroundColor(kWhite); }

  // Both conditions count: a spinner that is visible but stands still, or turns while hidden, is
  // not taken as showing.
  static bool spinnerShows(const HXLoadIndicator& indicator) {
    return !indicator.indicatorView()->isHidden() && indicator.indicatorView()->isAnimating();
  }
  // Only the hidden flag is read, so a text view with an empty text still counts as showing.
  static bool textShows(const HXLoadIndicator& indicator) { return !indicator.textView()->isHidden(); }
};

TEST_F(LoadIndicatorTest, MadeAloneItIsABlackSpinnerBesideAFadedTextLine) {
  const auto indicator = HXLoadIndicator::init();
  EXPECT_EQ(indicator->parentView(), nullptr);
  const auto& spinner = indicator->indicatorView();
  EXPECT_EQ(spinner->style(), platform::ActivityIndicatorViewStyle::Gray);
  EXPECT_EQ(spinner->frame(), (Rect{{0, 66}, {30, 30}}));
  EXPECT_EQ(spinner->color(), kBlack);
  EXPECT_TRUE(spinner->isHidden()) << "hidden while stopped";
  const auto& text = indicator->textView();
  // The text view begins at x 23 while the spinner reaches to x 30, so the two overlap by 7 points
  // and their order in the parent matters.
  EXPECT_EQ(text->frame(), (Rect{{23, 66}, {250, 40}}));
  EXPECT_EQ(text->backgroundColor(), std::nullopt);
  EXPECT_DOUBLE_EQ(text->alpha(), 0.65);
  EXPECT_EQ(text->text(), "Processing...");
}

TEST_F(LoadIndicatorTest, PlacedOnAViewItIsStoppedWithTheSpinnerInFront) {
  const auto other = std::make_shared<platform::View>();
  // A subview that is there beforehand shows that the indicator adds its views after existing
  // ones: index 0 stays with this view, then come the text and the spinner.
  parent->addSubview(other);
  const auto indicator = HXLoadIndicator::initOnView(parent);
  EXPECT_EQ(indicator->parentView(), parent);
  ASSERT_EQ(parent->subviews().size(), 3U);
  EXPECT_EQ(parent->subviews()[1], indicator->textView());
  EXPECT_EQ(parent->subviews()[2], indicator->indicatorView());
  EXPECT_FALSE(spinnerShows(*indicator));
  EXPECT_FALSE(textShows(*indicator));
  EXPECT_EQ(indicator->textView()->text(), "Processing...");
}

TEST_F(LoadIndicatorTest, StartShowsSpinnerAndTextAndStopHidesBothAnyNumberOfTimes) {
  const auto indicator = HXLoadIndicator::initOnView(parent);
  // The doubled calls show that a repeated start or stop changes nothing, and the second round
  // that a stopped indicator can be started again.
  for (int round = 0; round < 2; ++round) {
    indicator->start();
    indicator->start();
    EXPECT_TRUE(spinnerShows(*indicator)) << round;
    EXPECT_TRUE(textShows(*indicator)) << round;
    indicator->stop();
    indicator->stop();
    EXPECT_FALSE(spinnerShows(*indicator)) << round;
    EXPECT_FALSE(textShows(*indicator)) << round;
  }
}

TEST_F(LoadIndicatorTest, TheTextGivenReplacesTheDefaultAndAnEmptyOneShowsNothing) {
  EXPECT_EQ(HXLoadIndicator::initOnView(parent, "Loading venue")->textView()->text(), "Loading venue");
  // As the map control makes it.
  const auto silent = HXLoadIndicator::initOnView(parent, "");
  // An empty text is a text given, so it must not fall back to the default.
  EXPECT_EQ(silent->textView()->text(), "");
  silent->start();
  EXPECT_TRUE(spinnerShows(*silent));
}

TEST_F(LoadIndicatorTest, TheParentViewIsNotKeptAliveByTheIndicator) {
  auto view = std::make_shared<platform::View>();
  const auto indicator = HXLoadIndicator::initOnView(view);
  // `view` is the only strong reference the test holds, so once it is reset the weak one expires
  // only if the indicator keeps no strong reference.
  std::weak_ptr<platform::View> weak = view;
  view.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(indicator->parentView(), nullptr);
  indicator->start();  // its own views are still there to show
  EXPECT_TRUE(spinnerShows(*indicator));
}

TEST_F(LoadIndicatorTest, TheRunningSpinnerAndTextAreDrawnOverTheParentAndGoneWhenStopped) {
  const auto indicator = HXLoadIndicator::initOnView(parent);
  // The spinner's ring lies round its middle (15, 81), 30 points across; its middle is empty.
  const platform::Point spoke{15, 71};
  // The spoke probed lies 10 points above this middle (81 - 71), well within the ring's radius of
  // 15.
  const platform::Point middle{15, 81};

  indicator->start();
  const auto running = platform::imageOfView(*parent, 1);
  ASSERT_TRUE(running);
  EXPECT_TRUE(colorsAt(*running,
                       {{spoke, kBlack, "the black spinner's upper spoke"},
                        {middle, kWhite, "the ring's empty middle"},
                        {{15, 50}, kWhite, "above the spinner"}},
                       64));
  // The text, drawn at alpha 0.65, shows as grey letters inside the text view's area (the
  // spinner, whose fading spokes have greys of their own, hidden for this picture).
  indicator->indicatorView()->setHidden(true);
  // The limits checked below come from the text view's frame: left edge 23, top 66 and bottom 66 +
  // 40 = 106.
  const auto text = boundingBoxOfColor(*platform::imageOfView(*parent, 1), kTextGrey, 48);
  ASSERT_TRUE(text.has_value()) << "the text line shows";
  EXPECT_GE(text->minX, 23);
  EXPECT_GE(text->minY, 66);
  EXPECT_LE(text->maxY, 106);

  // The text was still drawn up to this call, so its absence from the next picture is the work of
  // stop.
  indicator->stop();
  const auto stopped = platform::imageOfView(*parent, 1);
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(colorsAt(*stopped, {{spoke, kWhite, "no spinner"}}));
  EXPECT_FALSE(boundingBoxOfColor(*stopped, kTextGrey, 48).has_value()) << "no text";
}

}  // namespace
}  // namespace corvella::testing
