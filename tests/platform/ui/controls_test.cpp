// Controls and content views: buttons with their states, layout, pictures and taps;
// labels with attributed text; image views, text views and activity indicators.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/graphics/image_codec.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/text_measuring.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/tap_driver.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view_image.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/test_environment.h"

using namespace corvella::platform;
using corvella::testing::blobCountOfColor;
using corvella::testing::boundingBoxOfColor;
using corvella::testing::colorNear;
using corvella::testing::pixelAtPoint;

namespace {

// Controls are built in memory, driven through their setters or simulated taps, and checked in two
// ways: by the frames and states they report, and by the pixels imageOfView renders. Most
// renderings use scale 2, so positions found by boundingBoxOfColor are in pixels, twice the points
// used for frames. Expected text sizes are measured with sizeOfText or compared with each other,
// which keeps the tests free of fixed font metrics. Buttons are followed from touch to action, and
// from state to the title, colour and image shown.
const Color kRed(1, 0, 0), kBlue(0, 0, 1), kWhite(1, 1, 1), kBlack(0, 0, 0), kGrey(0.5, 0.5, 0.5),
    kTransparent(0, 0, 0, 0);

// Fills the whole area with one colour; radius 0 keeps the corners square, so probes near an edge
// find the colour too. The image's size in points equals the given size, which the layout tests
// count on.
std::shared_ptr<Image> solidImage(Size size, const Color& color) {
  auto context = ImageContext::create(size, false, 1);
  context->setFillColor(color);
  context->fillRoundedRect({{0, 0}, size}, 0);
  return context->finishImage();
}

class ControlsTest : public ::testing::Test {
 protected:
  corvella::testing::TestEnvironment env;
};

TEST_F(ControlsTest, AButtonDrawnIntoAPngShowsItsTitleOnItsBackground) {
  auto button = std::make_shared<Button>(Rect{{0, 0}, {80, 30}});
  button->setBackgroundColor(kBlue);
  button->layer()->setCornerRadius(8);
  button->setTitle("Go");
  button->setTitleColor(kWhite);

  HXError error;
  // Passing the error lets a failed rendering explain itself in the assertion's message.
  const auto image = imageOfView(*button, 2, &error);
  ASSERT_NE(image, nullptr) << error.description();
  const auto png = encodePng(*image);
  ASSERT_TRUE(png.has_value());
  // Decoding at the scale used for drawing turns the pixels back into points: 160 by 60 pixels
  // become 80 by 30.
  const auto decoded = decodeImage(*png, 2);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->size(), (Size{80, 30}));
  EXPECT_TRUE(colorNear(pixelAtPoint(*decoded, {6, 15}), kBlue));
  // The corner's arc has its centre at (8, 8) and radius 8. This point is about 10.6 away from it,
  // so it lies outside the rounded background.
  EXPECT_TRUE(colorNear(pixelAtPoint(*decoded, {0.5, 0.5}), kTransparent)) << "a button is not opaque";
  const auto title = boundingBoxOfColor(*decoded, kWhite, 40);
  ASSERT_TRUE(title.has_value()) << "the title shows";
  // The mean of both edges is the centre in pixels, and the second division by 2 turns it into
  // points: a box from 70 to 90 has its centre at 80 pixels, or 40 points.
  EXPECT_NEAR((title->minX + title->maxX) / 2.0 / 2, 40, 2) << "centred across";
  EXPECT_NEAR((title->minY + title->maxY) / 2.0 / 2, 15, 2) << "and up and down";
  EXPECT_GE(blobCountOfColor(*decoded, kWhite, 40, 4), 2) << "two letters";
}

TEST_F(ControlsTest, TapsReachTouchUpInsideOnceThroughTheTitleAndNotWhenTheButtonTakesNoTouches) {
  auto root = std::make_shared<View>(Rect{{0, 0}, {200, 200}});
  auto panel = std::make_shared<View>(Rect{{20, 20}, {120, 60}});
  auto button = std::make_shared<Button>(Rect{{10, 10}, {80, 30}});
  button->setTitle("Floor 2");
  root->addSubview(panel);
  panel->addSubview(button);
  int taps = 0;
  bool highlightedOnTouchDown = false;
  // The button is captured by reference; a captured shared_ptr copy would make the button own
  // itself through its own action and never be freed.
  button->addTarget(ControlEvent::TouchUpInside, [&](Control& sender) {
    EXPECT_EQ(&sender, button.get());
    ++taps;
  });
  button->addTarget(ControlEvent::TouchDown,
                    [&](Control& sender) { highlightedOnTouchDown = sender.isHighlighted(); });

  // The panel's origin (20, 20) plus the button's (10, 10) puts the button at (30, 30) to (110,
  // 60) in the root, with its centre at (70, 45).
  EXPECT_EQ(tapAtPoint(*root, {70, 45}), button) << "on the title, which takes no touches itself";
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(highlightedOnTouchDown);
  EXPECT_FALSE(button->isHighlighted());
  // This point lies in the root but outside the panel, which ends at (140, 80), so no control is
  // found.
  EXPECT_EQ(tapAtPoint(*root, {150, 150}), nullptr);
  EXPECT_EQ(taps, 1);

  button->setEnabled(false);
  EXPECT_EQ(tapAtPoint(*root, {70, 45}), nullptr);
  button->setEnabled(true);
  panel->setUserInteractionEnabled(false);
  // The button itself is enabled again; its superview's setting alone makes tap() fail. The hidden
  // panel below does the same.
  EXPECT_FALSE(button->tap());
  panel->setUserInteractionEnabled(true);
  panel->setHidden(true);
  EXPECT_FALSE(button->tap());
  EXPECT_EQ(taps, 1);

  button->setEnabled(false);
  // The panel is still hidden and the button disabled, yet the action runs: sending actions
  // directly skips the checks that tap() makes.
  button->sendActionsForControlEvents(ControlEvent::TouchUpInside);  // whatever the state
  EXPECT_EQ(taps, 2);
}

TEST_F(ControlsTest, ButtonStatesPickTitleColourAndImageFallingBackToNormal) {
  auto button = std::make_shared<Button>();
  const auto normalImage = solidImage({10, 10}, kRed), selectedImage = solidImage({12, 12}, kBlue);
  button->setTitle("1");
  button->setTitle("One", ControlState::Selected);
  // Grey is set for the normal state only, so the selected state has to fall back to it while its
  // own title and image win.
  button->setTitleColor(kGrey);
  button->setImage(normalImage);
  button->setImage(selectedImage, ControlState::Selected);
  EXPECT_EQ(button->currentTitle(), "1");
  EXPECT_EQ(button->titleLabel()->text(), "1");
  EXPECT_EQ(button->titleLabel()->textColor(), kGrey);
  EXPECT_EQ(button->accessibilityLabel(), "1");
  EXPECT_TRUE(hasTraits(button->accessibilityTraits(), AccessibilityTraits::Button));

  button->setSelected(true);
  EXPECT_EQ(button->currentTitle(), "One");
  EXPECT_EQ(button->titleLabel()->text(), "One");
  EXPECT_EQ(button->currentTitleColor(), kGrey) << "from the normal state";
  EXPECT_EQ(button->imageView()->image(), selectedImage);
  EXPECT_TRUE(hasTraits(button->accessibilityTraits(), AccessibilityTraits::Selected));

  button->setEnabled(false);
  // The button is still selected, but disabled takes precedence. Nothing was set for the disabled
  // state, so the image falls back to the normal one, not to the selected one.
  EXPECT_EQ(button->state(), ControlState::Disabled);
  EXPECT_EQ(button->imageView()->image(), normalImage);
  EXPECT_TRUE(hasTraits(button->accessibilityTraits(), AccessibilityTraits::NotEnabled));
  button->setTitle(std::nullopt);
  // Both stored titles have to go, because a title left for either state could still be shown or
  // serve as the fallback.
  button->setTitle(std::nullopt, ControlState::Selected);
  EXPECT_EQ(button->currentTitle(), std::nullopt);
  EXPECT_TRUE(button->titleLabel()->isHidden());
  EXPECT_EQ(Button().currentTitleColor(), kWhite);
}

TEST_F(ControlsTest, ButtonsLayImageAndTitleSideBySideByAlignmentAndInsets) {
  const Font font = Font::systemFont(11);
  TextAttributes attributes;
  attributes.font = font;
  const Size text = sizeOfText("Exit", attributes);

  // A route button: left-aligned, a 20-point image, title insets of 6 on both sides.
  auto leg = std::make_shared<Button>(Rect{{0, 0}, {text.width + 40, 20}});
  leg->titleLabel()->setFont(font);
  leg->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
  leg->setTitleEdgeInsets({0, 6, 0, 6});
  leg->setImage(solidImage({20, 20}, kRed));
  leg->setTitle("Exit");
  leg->layoutIfNeeded();
  EXPECT_EQ(leg->imageView()->frame(), (Rect{{0, 0}, {20, 20}}));
  // The title starts after the image and its own left inset, 20 + 6 = 26, and is centred
  // vertically.
  EXPECT_EQ(leg->titleLabel()->frame(), (Rect{{26, (20 - text.height) / 2}, text}));
  EXPECT_EQ(leg->intrinsicContentSize(), (Size{20 + 6 + text.width + 6, std::max(20.0, text.height)}));

  // Centred, inside content insets, with an image larger than the room: shrunk in proportion.
  auto centred = std::make_shared<Button>(Rect{{0, 0}, {100, 40}});
  centred->setContentEdgeInsets({10, 10, 10, 10});
  centred->setImage(solidImage({40, 80}, kRed));
  centred->layoutIfNeeded();
  // The insets leave 80 by 20, so the 40 by 80 image shrinks to a quarter, 10 by 20. Its left edge
  // is 10 + (80 - 10) / 2 = 45.
  EXPECT_EQ(centred->imageView()->frame(), (Rect{{45, 10}, {10, 20}}));

  // Sized to fit its image, then given insets: the frame stays, the wanted size grows.
  auto located = std::make_shared<Button>(Rect{{5, 5}, {0, 0}});
  located->setImage(solidImage({30, 24}, kRed));
  located->sizeToFit();
  EXPECT_EQ(located->frame(), (Rect{{5, 5}, {30, 24}}));
  located->setContentEdgeInsets({4, 4, 4, 4});
  EXPECT_EQ(located->frame().size, (Size{30, 24}));
  // The insets add 4 on each side: 30 + 8 = 38 across and 24 + 8 = 32 down.
  EXPECT_EQ(located->intrinsicContentSize(), (Size{38, 32}));
}

TEST_F(ControlsTest, LabelsDrawAttributedTextWithAHaloAndShrinkToFitWhenAsked) {
  auto label = std::make_shared<Label>(Rect{{0, 0}, {120, 40}});
  label->setFont(Font::boldSystemFont(20));
  // The negative stroke width gives letters that are filled as well as outlined, hence the checks
  // for both colours below.
  label->setAttributedText({"HALO", std::nullopt, kBlack, -6.0, kWhite});  // no font: the label's
  EXPECT_EQ(label->font(), Font::boldSystemFont(20));
  EXPECT_EQ(label->textAttributes().strokeWidth, -6.0);
  EXPECT_EQ(label->accessibilityLabel(), "HALO");
  const auto halo = imageOfView(*label, 2);
  EXPECT_TRUE(boundingBoxOfColor(*halo, kWhite, 30).has_value()) << "the white outline";
  EXPECT_TRUE(boundingBoxOfColor(*halo, kBlack, 30).has_value()) << "the black letters";

  label->setText("HALO");
  EXPECT_EQ(label->textAttributes().strokeWidth, 0) << "plain text has no outline";
  EXPECT_FALSE(boundingBoxOfColor(*imageOfView(*label, 2), kWhite, 30).has_value());

  // Unlike the first attributed text, this one brings its own font, which replaces the label's;
  // the 30-point size carries over to the plain text set next.
  label->setAttributedText({"Big", Font::systemFont(30), kRed, 0, std::nullopt});
  EXPECT_EQ(label->font(), Font::systemFont(30));
  EXPECT_EQ(label->textColor(), kRed);

  // Too wide for 30 points: cut short to "…", or drawn whole in a smaller font when the
  // label shrinks its font.
  label->setText("Basement");
  label->setTextColor(kBlack);
  label->setFrame({{0, 0}, {30, 40}});
  // Exactly three blobs means that not even the first letter fits beside the dots.
  EXPECT_EQ(blobCountOfColor(*imageOfView(*label, 2), kBlack, 80), 3) << "the three dots";
  label->setAdjustsFontSizeToFitWidth(true);
  const auto shrunk = imageOfView(*label, 2);
  // "Basement" has eight letters; the lower bound leaves room for neighbours that touch at the
  // small size and count as one blob.
  EXPECT_GE(blobCountOfColor(*shrunk, kBlack, 80), 6) << "every letter";
  // 60 pixels are the label's 30 points at scale 2.
  EXPECT_LE(boundingBoxOfColor(*shrunk, kBlack, 80)->maxX, 60);
}

TEST_F(ControlsTest, ImageViewsStretchFitOrCentreTheirImage) {
  struct Case {
    ContentMode mode;
    Rect expected;
  } cases[] = {
      {ContentMode::ScaleToFill, {{0, 0}, {100, 100}}},
      {ContentMode::ScaleAspectFit, {{0, 25}, {100, 50}}},
      {ContentMode::Center, {{30, 40}, {40, 20}}},
  };
  for (const auto& c : cases) {
    auto view = std::make_shared<ImageView>(Rect{{0, 0}, {100, 100}});
    view->setImage(solidImage({40, 20}, kRed));
    view->setContentMode(c.mode);
    EXPECT_EQ(view->imageRect(), c.expected) << static_cast<int>(c.mode);
    const auto image = imageOfView(*view, 1);
    EXPECT_TRUE(colorNear(pixelAtPoint(*image, {50, 50}), kRed));
    // At y = 10 only the stretched image has paint; the fitted one starts at 25 and the centred
    // one at 40.
    EXPECT_EQ(pixelAtPoint(*image, {50, 10}).alpha > 0, c.mode == ContentMode::ScaleToFill);
  }
  EXPECT_EQ(ImageView().intrinsicContentSize(), (Size{kViewNoIntrinsicMetric, kViewNoIntrinsicMetric}));
  EXPECT_EQ(ImageView(solidImage({40, 20}, kRed)).frame(), (Rect{{0, 0}, {40, 20}}));
}

TEST_F(ControlsTest, TextViewsWrapTheirTextInsideTheirInsets) {
  auto view = std::make_shared<TextView>(Rect{{0, 0}, {250, 40}});
  view->setText("Processing the venue's floors and buildings");
  const double wide = view->sizeThatFits({250, 0}).height, narrow = view->sizeThatFits({80, 0}).height;
  EXPECT_GT(narrow, wide) << "more lines when narrower";
  TextAttributes attributes;
  attributes.font = view->font();
  // 800 points hold the text on one line, so the height is that line plus 8 points of inset above
  // and below.
  EXPECT_EQ(view->sizeThatFits({800, 0}).height, 16 + sizeOfText("X", attributes).height) << "one line";

  view->setBackgroundColor(std::nullopt);
  view->setOpaque(false);
  view->setAlpha(0.65);
  const auto image = imageOfView(*view, 2);
  // With no background, the view's alpha goes straight into the text's pixels, so the search is
  // for black at 0.65, not solid black.
  const auto text = boundingBoxOfColor(*image, kBlack.withAlpha(0.65), 80);
  ASSERT_TRUE(text.has_value());
  // Both bounds are in pixels at scale 2; the 2 taken off allows one point for soft glyph edges.
  EXPECT_GE(text->minX, 2 * kTextViewLinePadding - 2);
  EXPECT_GE(text->minY, 2 * 8 - 2);
}

TEST_F(ControlsTest, ActivityIndicatorsShowOnlyWhileAnimatingUnlessToldToStay) {
  auto spinner = std::make_shared<ActivityIndicatorView>();
  EXPECT_EQ(spinner->frame().size, (Size{20, 20}));
  EXPECT_TRUE(spinner->isHidden()) << "stopped";
  spinner->startAnimating();
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_FALSE(spinner->isHidden());
  spinner->setColor(kBlack);
  EXPECT_TRUE(boundingBoxOfColor(*imageOfView(*spinner, 2), kBlack, 60).has_value());
  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());
  spinner->setHidesWhenStopped(false);
  spinner->startAnimating();
  spinner->stopAnimating();
  // The spinner was hidden when the setting changed; starting shows it, and this time stopping
  // leaves it visible.
  EXPECT_FALSE(spinner->isHidden());
  EXPECT_EQ(ActivityIndicatorView(ActivityIndicatorViewStyle::WhiteLarge).intrinsicContentSize(),
            (Size{37, 37}));
}

}  // namespace
