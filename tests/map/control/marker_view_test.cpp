// The marker view: an image with its title to the right, vertically centred on it, in the
// map labels' font, colour and halo.
#include <gtest/gtest.h>

#include "map/control/HXMarkerView.h"
#include "map/markers/HXMapLabelSettings.h"
#include "platform/graphics/text_measuring.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

using platform::Color;
using platform::Rect;
using platform::Size;

const Color kWhite(1, 1, 1);
const Color kRed(1, 0, 0);

// Where the title's label and the view's frame go, for an image part and a title of the
// given sizes: the label starts 4 points right of the image, is the title plus 8 points
// each way, and is centred up and down on the image; the view is the image's width plus
// the title's plus 8 wide and the image's height plus 8 high.
struct Layout {
  Rect label;
  Rect frame;
};
Layout expectedLayout(Size image, Size title) {
  return {{{image.width + 4.0, (image.height - (title.height + 8.0)) / 2},
           {title.width + 8.0, title.height + 8.0}},
          {{0, 0}, {title.width + image.width + 8.0, image.height + 8.0}}};
}

Size measuredTitle(const std::string& title) {
  platform::TextAttributes attributes;
  attributes.font = HXMapLabelSettings::mapLabelFont();
  return platform::sizeOfText(title, attributes);
}

class MarkerViewTest : public ::testing::Test {
 protected:
  TestPlatform platform;
  TestEnvironment environment;

  void TearDown() override { HXMapLabelSettings::reset(); }
};

TEST_F(MarkerViewTest, StartsAsATwentyPointImageWhateverTheFrameGiven) {
  const auto view = HXMarkerView::initWithFrame({{5, 5}, {100, 100}});
  EXPECT_EQ(view->frame(), (Rect{{0, 0}, {20, 20}}));
  EXPECT_EQ(view->imageSize(), (Size{20, 20}));
  EXPECT_EQ(view->imageView()->frame(), view->frame());
  EXPECT_EQ(view->imageView()->contentMode(), platform::ContentMode::ScaleAspectFit);
  EXPECT_FALSE(view->isOpaque());
  ASSERT_EQ(view->subviews().size(), 2U);
  EXPECT_EQ(view->subviews()[0], view->imageView());
  EXPECT_EQ(view->subviews()[1], view->titleLabel());
  EXPECT_EQ(view->titleLabel()->font(), HXMapLabelSettings::mapLabelFont());
  EXPECT_EQ(view->titleLabel()->textColor(), HXMapLabelSettings::mapLabelColor());
}

TEST_F(MarkerViewTest, TheExpectedLayoutOfATwentyPointImageAndAFiftyBySeventeenTitle) {
  // The worked example the layout is stated with; the tests below hold the view to it for
  // titles as the label's font measures them.
  const Layout layout = expectedLayout({20, 20}, {50, 17});
  EXPECT_EQ(layout.label, (Rect{{24, -2.5}, {58, 25}}));
  EXPECT_EQ(layout.frame, (Rect{{0, 0}, {78, 28}}));
}

TEST_F(MarkerViewTest, TheTitleSitsRightOfTheImageCentredOnItAndSizesTheView) {
  struct Case {
    Size image;
    std::string title;
  } cases[] = {
      {{20, 20}, "Lobby"},
      {{20, 20}, "Meeting room 4.12"},
      {{32, 24}, "Café"},
      {{12, 40}, "W"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const auto view = HXMarkerView::initWithFrame({});
    view->setImageSize(c.image);
    view->setTitle(c.title);
    const Size title = measuredTitle(c.title);
    ASSERT_GT(title.width, 0);
    const Layout layout = expectedLayout(c.image, title);
    EXPECT_EQ(view->titleLabel()->text(), c.title);
    EXPECT_EQ(view->titleLabel()->frame(), layout.label);
    EXPECT_EQ(view->frame(), layout.frame);
    EXPECT_EQ(view->imageView()->frame(), (Rect{{0, 0}, c.image}));

    // The same layout when the image size comes after the title.
    const auto later = HXMarkerView::initWithFrame({});
    later->setTitle(c.title);
    later->setImageSize(c.image);
    EXPECT_EQ(later->titleLabel()->frame(), layout.label);
    EXPECT_EQ(later->frame(), layout.frame);
    EXPECT_EQ(later->imageView()->frame(), (Rect{{0, 0}, c.image}));
  }
}

TEST_F(MarkerViewTest, WithoutTitleTheImageSizeIsExactlyTheViewsSize) {
  const auto view = HXMarkerView::initWithFrame({});
  for (const Size size : {Size{8, 8}, Size{48, 30}, Size{20, 20}}) {
    view->setImageSize(size);
    EXPECT_EQ(view->imageSize(), size);
    EXPECT_EQ(view->frame(), (Rect{{0, 0}, size}));
    EXPECT_EQ(view->imageView()->frame(), (Rect{{0, 0}, size}));
  }
}

TEST_F(MarkerViewTest, TheTitleHasAWhiteHaloInTheLabelColourWhileTheHaloIsOn) {
  const auto view = HXMarkerView::initWithFrame({});
  HXMapLabelSettings::setMapLabelColor(kRed);  // after the view was made: the halo takes it
  view->setTitle("Lobby");
  auto shown = view->titleLabel()->attributedText();
  EXPECT_EQ(shown.string, "Lobby");
  EXPECT_EQ(shown.strokeWidth, -6.0);
  EXPECT_EQ(shown.strokeColor, kWhite);
  EXPECT_EQ(shown.foregroundColor, kRed);

  HXMapLabelSettings::setMapLabelFont(HXMapLabelSettings::mapLabelFont(), false);
  const auto plain = HXMarkerView::initWithFrame({});
  plain->setTitle("Lobby");
  shown = plain->titleLabel()->attributedText();
  EXPECT_EQ(shown.string, "Lobby");
  EXPECT_EQ(shown.strokeWidth, 0);
  EXPECT_EQ(shown.strokeColor, std::nullopt);
  EXPECT_EQ(shown.foregroundColor, kRed) << "the label's colour from when it was made";
}

TEST_F(MarkerViewTest, TheImageIsFittedIntoTheImagePart) {
  const auto view = HXMarkerView::initWithFrame({});
  view->imageView()->setContentMode(platform::ContentMode::ScaleToFill);
  const auto image = platform::Image::transparent({40, 20}, 1);
  view->setImage(image);
  EXPECT_EQ(view->imageView()->image(), image);
  EXPECT_EQ(view->imageView()->contentMode(), platform::ContentMode::ScaleAspectFit);
  EXPECT_EQ(view->imageView()->imageRect(), (Rect{{0, 5}, {20, 10}}));
}

}  // namespace
}  // namespace corvella::testing
