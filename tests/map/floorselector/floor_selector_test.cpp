// The built-in floor selector on a plain 400 x 600 superview: its buttons, highest floor on
// top, its size and place, the marks of the floor shown and of the user's floor (looked at
// in the drawn picture), scrolling when more floors than fit, and the picks its delegate
// hears.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Private/testing/HXTestHooks.h"
#include "map/floorselector/HXFloorSelectorControl.h"
#include "map/markers/HXDynamicContentSizeHelper.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/text_measuring.h"
#include "platform/runtime/application.h"
#include "platform/ui/tap_driver.h"
#include "platform/ui/view_image.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

using platform::Color;
using platform::ContentSizeCategory;
using platform::Font;
using platform::Point;
using platform::Rect;

const Color kWhite(1, 1, 1);
const Color kGray(0.5, 0.5, 0.5);
const Color kLightGray(2.0 / 3, 2.0 / 3, 2.0 / 3);
const Color kRed(1, 0, 0);

// The width of "LLG" in the 12-point system font scaled by the text size: the least button size.
double llgWidth(double scale = 1) {
  platform::TextAttributes attributes;
  attributes.font = Font::systemFont(12 * scale);
  return platform::sizeOfText("LLG", attributes).width;
}

class RecordingFloorSelectorDelegate : public HXFloorSelectorDelegate {
 public:
  void floorHasChanged(double floor) override { picks.push_back(floor); }
  std::vector<double> picks;
};

// A building with floors of these indexes (and names, when given), showing `current`.
std::shared_ptr<HXBuilding> buildingWith(const std::vector<std::pair<int, std::string>>& floors,
                                         double current) {
  auto building = std::make_shared<HXBuilding>();
  HXBuilding::Floors table;
  for (const auto& [index, name] : floors) {
    auto floor = std::make_shared<HXFloor>();
    floor->setName(name);
    table[std::to_string(index)] = floor;
  }
  building->setFloors(std::move(table));
  building->setCurrentFloor(current);
  return building;
}

std::shared_ptr<HXBuilding> buildingWithFloors(int count, double current) {
  std::vector<std::pair<int, std::string>> floors;
  for (int index = 0; index < count; ++index) floors.emplace_back(index, "");
  return buildingWith(floors, current);
}

// How many pixels of the colour lie inside `box` (points of a scale-1 image).
int pixelsOfColorIn(const platform::Image& image, const Rect& box, const Color& color) {
  int count = 0;
  for (int y = static_cast<int>(box.origin.y); y < static_cast<int>(box.origin.y + box.size.height); ++y)
    for (int x = static_cast<int>(box.origin.x); x < static_cast<int>(box.origin.x + box.size.width); ++x)
      if (colorMatches(pixelAt(image, x, y), color)) ++count;
  return count;
}

class FloorSelectorTest : public ::testing::Test {
 protected:
  static constexpr double kPadding = 1;
  static constexpr platform::Size kSuperviewSize{400, 600};

  void SetUp() override {
    resetFloorSelectorSettingsForTesting();
    setCategory(ContentSizeCategory::Large);  // text-size step 4: fonts at their own size
    superview->setBackgroundColor(kWhite);
    selector->setDelegate(listener);
  }
  void TearDown() override {
    resetFloorSelectorSettingsForTesting();
    setCategory(ContentSizeCategory::Large);
  }
  void setCategory(ContentSizeCategory category) {
    HXDynamicContentSizeHelper::sharedInstance();  // following the category from now on
    platform::Application::shared().setPreferredContentSizeCategory(category);
    platform.drainMain();
  }

  // Shows the building on the superview and lets the selector lay itself out and scroll.
  void show(const std::shared_ptr<HXBuilding>& building, bool force = false) {
    selector->addToView(superview);
    selector->updateFloors(building, force);
    platform.advance(std::chrono::milliseconds(400));  // the delayed layout and animated scroll
  }
  std::shared_ptr<platform::Image> picture() {
    auto image = platform::imageOfView(*superview, 1);
    EXPECT_TRUE(image);
    return image;
  }
  // Where the button at `position` (0: the top) shows on the superview, once the selector
  // scrolled to its first button: the padding above the buttons' area, the padding above
  // the first button, less the scroll by the padding.
  Rect buttonOnScreen(std::size_t position) const {
    const double size = buttonSize();
    const Rect frame = selector->frame();
    return {{frame.origin.x + kPadding, frame.origin.y + kPadding + (size + kPadding) * position},
            {size, size}};
  }
  static double buttonSize() {
    return std::max(llgWidth(), HXFloorSelectorControl::kMinimumWidth - 2 * kPadding);
  }

  std::vector<std::string> titles() const {
    std::vector<std::string> seen;
    for (const auto& button : selector->buttons()) seen.push_back(button->currentTitle().value_or(""));
    return seen;
  }
  std::shared_ptr<HXFloorButton> buttonFor(double floor) const {
    for (const auto& button : selector->buttons())
      if (button->floorIndex() == floor) return button;
    return nullptr;
  }

  TestPlatform platform;
  TestEnvironment environment;
  std::shared_ptr<platform::View> superview = std::make_shared<platform::View>(Rect{{0, 0}, kSuperviewSize});
  std::shared_ptr<HXFloorSelectorControl> selector = HXFloorSelectorControl::init();
  std::shared_ptr<RecordingFloorSelectorDelegate> listener =
      std::make_shared<RecordingFloorSelectorDelegate>();
};

TEST_F(FloorSelectorTest, ShowsTheFloorsHighestOnTopAtTheRightEdgeSizedToItsButtons) {
  show(buildingWithFloors(3, 1));

  EXPECT_EQ(titles(), (std::vector<std::string>{"2", "1", "0"}));
  const double size = buttonSize();
  ASSERT_EQ(selector->buttons().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(selector->buttons()[i]->frame(),
              (Rect{{kPadding, (size + kPadding) * i + kPadding}, {size, size}}))
        << "button " << i;

  // One button wide, as high as its three buttons with the padding, 4 points from the right
  // edge and four button widths from the top; up to 0.8 of the superview's height high.
  const double width = 2 * kPadding + size;
  EXPECT_EQ(selector->frame(), (Rect{{kSuperviewSize.width - 4 - width, (width - 2 * kPadding) * 4},
                                     {width, (size + kPadding) * 3 + kPadding}}));
  EXPECT_DOUBLE_EQ(selector->maxHeight(), 0.8 * kSuperviewSize.height);
  EXPECT_FALSE(selector->isHidden());
  EXPECT_EQ(selector->scrollview()->contentOffset(), (Point{0, kPadding}));

  const auto image = picture();
  ASSERT_TRUE(image);
  const Point corner{3, 3};  // inside a button, off its title
  const auto at = [&](std::size_t position) {
    const Rect box = buttonOnScreen(position);
    return Point{box.origin.x + corner.x, box.origin.y + corner.y};
  };
  EXPECT_TRUE(colorsAt(*image, {{at(0), kWhite, "floor 2, not shown"},
                                {at(1), kLightGray, "floor 1, shown"},
                                {at(2), kWhite, "floor 0, not shown"}}));
  // Titles: gray on white, white on light gray.
  EXPECT_GT(pixelsOfColorIn(*image, buttonOnScreen(0), kGray), 5);
  EXPECT_GT(pixelsOfColorIn(*image, buttonOnScreen(1), kWhite), 5);
  EXPECT_EQ(pixelsOfColorIn(*image, buttonOnScreen(1), kGray), 0);
  EXPECT_GT(pixelsOfColorIn(*image, buttonOnScreen(2), kGray), 5);
}

TEST_F(FloorSelectorTest, MarksTheUsersFloorInItsColourAndBoldAlsoWhenItIsTheFloorShown) {
  HXFloorSelectorControl::setUserFloorColor(kRed);
  const auto building = buildingWithFloors(3, 1);
  show(building);

  selector->setUserFloor(0);
  auto image = picture();
  ASSERT_TRUE(image);
  EXPECT_GT(pixelsOfColorIn(*image, buttonOnScreen(2), kRed), 5) << "floor 0, the user's";
  EXPECT_EQ(pixelsOfColorIn(*image, buttonOnScreen(0), kRed), 0);
  EXPECT_EQ(pixelsOfColorIn(*image, buttonOnScreen(1), kRed), 0);
  EXPECT_EQ(buttonFor(0)->titleLabel()->font().weight(), platform::FontWeight::Bold);

  // The user moves to the floor shown: it keeps its selected background, with the mark.
  selector->setUserFloor(1);
  image = picture();
  ASSERT_TRUE(image);
  EXPECT_GT(pixelsOfColorIn(*image, buttonOnScreen(1), kRed), 5);
  EXPECT_EQ(pixelsOfColorIn(*image, buttonOnScreen(2), kRed), 0) << "floor 0 lost its mark";
  const Rect shown = buttonOnScreen(1);
  EXPECT_TRUE(
      colorsAt(*image, {{{shown.origin.x + 3, shown.origin.y + 3}, kLightGray, "floor 1's background"}}));
  EXPECT_EQ(buttonFor(1)->titleLabel()->font().weight(), platform::FontWeight::Bold);

  // A rebuild keeps both marks on the one button.
  selector->updateFloors(building, true);
  ASSERT_TRUE(buttonFor(1));
  EXPECT_EQ(buttonFor(1)->backgroundColor(), kLightGray);
  EXPECT_EQ(buttonFor(1)->currentTitleColor(), kRed);
  EXPECT_EQ(buttonFor(1)->titleLabel()->font().weight(), platform::FontWeight::Bold);
}

TEST_F(FloorSelectorTest, ALongTitleTakesTheSmallFontWhenSelectedOrNot) {
  show(buildingWith({{-1, "B12"}, {0, ""}, {1, "1"}}, 0));
  const auto longTitle = buttonFor(-1);
  const auto shortTitle = buttonFor(1);
  ASSERT_TRUE(longTitle && shortTitle);
  EXPECT_EQ(longTitle->currentTitle(), "B12");
  EXPECT_EQ(buttonFor(0)->currentTitle(), "0") << "a floor without name shows its index";
  struct Case {
    const char* what;
    double pick;
  };
  for (const Case& step : {Case{"selected", -1}, Case{"deselected", 1}}) {
    selector->setFloor(step.pick);
    EXPECT_DOUBLE_EQ(longTitle->titleLabel()->font().pointSize(), 12) << step.what;
    EXPECT_DOUBLE_EQ(shortTitle->titleLabel()->font().pointSize(), 16) << step.what;
  }
}

TEST_F(FloorSelectorTest, TitleColoursComeFromTheClassSettings) {
  const Color tint(0, 0, 1);
  const Color selectedBackground(0, 0.5, 0);
  HXFloorSelectorControl::setTintColor(tint);
  HXFloorSelectorControl::setSelectedColor(selectedBackground);
  show(buildingWithFloors(2, 0));
  // New buttons take gray titles; the tint colours a title once its button loses the
  // selection, and the selector's background.
  EXPECT_EQ(buttonFor(1)->currentTitleColor(), kGray);
  EXPECT_EQ(buttonFor(0)->backgroundColor(), selectedBackground);
  selector->setFloor(1);
  EXPECT_EQ(buttonFor(0)->currentTitleColor(), tint);
  EXPECT_EQ(buttonFor(0)->backgroundColor(), kWhite);
  EXPECT_EQ(selector->backgroundColor(), tint);
}

TEST_F(FloorSelectorTest, ATapOnAnotherFloorTellsTheDelegateOnceAndOnTheFloorShownNothing) {
  show(buildingWithFloors(3, 1));
  const auto middle = [&](std::size_t position) {
    const Rect box = buttonOnScreen(position);
    return Point{box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
  };

  EXPECT_EQ(platform::tapAtPoint(*superview, middle(1)), buttonFor(1));
  EXPECT_TRUE(listener->picks.empty()) << "floor 1 is shown already";

  EXPECT_EQ(platform::tapAtPoint(*superview, middle(0)), buttonFor(2));
  EXPECT_EQ(listener->picks, (std::vector<double>{2}));
  EXPECT_EQ(selector->currentFloor(), 2);
  const auto image = picture();
  ASSERT_TRUE(image);
  EXPECT_TRUE(colorsAt(
      *image,
      {{{buttonOnScreen(0).origin.x + 3, buttonOnScreen(0).origin.y + 3}, kLightGray, "floor 2, picked"},
       {{buttonOnScreen(1).origin.x + 3, buttonOnScreen(1).origin.y + 3},
        kWhite,
        "floor 1, no longer shown"}}));

  platform::tapAtPoint(*superview, middle(0));
  EXPECT_EQ(listener->picks.size(), 1u) << "a second tap on the floor shown";
}

TEST_F(FloorSelectorTest, WithoutDelegateAPickStillChangesTheSelector) {
  selector->setDelegate({});
  show(buildingWithFloors(3, 1));
  selector->notifyFloorSelect(*buttonFor(0));
  EXPECT_EQ(selector->currentFloor(), 0);
  EXPECT_EQ(buttonFor(0)->backgroundColor(), kLightGray);
}

TEST_F(FloorSelectorTest, AFloorSetFromOutsideIsReportedOnlyWhenAButtonShowedTheFloorBefore) {
  show(buildingWithFloors(3, 1));
  selector->setFloor(2);
  EXPECT_EQ(listener->picks, (std::vector<double>{2}));
  EXPECT_EQ(selector->currentFloor(), 2);
  EXPECT_EQ(buttonFor(2)->backgroundColor(), kLightGray);
  EXPECT_EQ(buttonFor(1)->backgroundColor(), kWhite);
  selector->setFloor(2);
  EXPECT_EQ(listener->picks.size(), 1u) << "the floor shown again";

  // The building's floor 7 has no button: the floor set takes its button's selection and
  // becomes the selector's floor too, so that state and buttons agree; nobody is told.
  show(buildingWithFloors(3, 7));
  ASSERT_EQ(selector->currentFloor(), 7);
  selector->setFloor(0);
  EXPECT_EQ(buttonFor(0)->backgroundColor(), kLightGray);
  EXPECT_EQ(selector->currentFloor(), 0);
  EXPECT_EQ(listener->picks.size(), 1u);
  // Another floor now moves the selection from floor 0's button, and is told.
  selector->setFloor(1);
  EXPECT_EQ(buttonFor(0)->backgroundColor(), kWhite);
  EXPECT_EQ(listener->picks, (std::vector<double>{2, 1}));
}

TEST_F(FloorSelectorTest, UpAndDownMoveOneFloorAndStopAtTheEnds) {
  show(buildingWithFloors(3, 1));
  selector->up();
  selector->up();
  EXPECT_EQ(selector->currentFloor(), 2);
  selector->down();
  selector->down();
  selector->down();
  EXPECT_EQ(selector->currentFloor(), 0);
  EXPECT_EQ(listener->picks, (std::vector<double>{2, 1, 0}));
}

TEST_F(FloorSelectorTest, TheSameBuildingAndFloorAgainRebuildsNothingUnlessForced) {
  const auto building = buildingWithFloors(3, 1);
  show(building);
  const auto before = selector->buttons();
  selector->updateFloors(building);
  EXPECT_EQ(selector->buttons(), before);

  building->setCurrentFloor(2);
  selector->updateFloors(building);
  EXPECT_NE(selector->buttons()[0], before[0]) << "the building's floor changed";
  EXPECT_EQ(selector->currentFloor(), 2);

  const auto rebuilt = selector->buttons();
  selector->updateFloors(building, true);
  EXPECT_NE(selector->buttons()[0], rebuilt[0]);
  EXPECT_EQ(selector->buttons().size(), 3u);
}

TEST_F(FloorSelectorTest, WithoutFloorsOrBuildingTheSelectorHides) {
  show(buildingWithFloors(3, 1));
  ASSERT_FALSE(selector->isHidden());
  show(buildingWithFloors(0, 0));
  EXPECT_TRUE(selector->buttons().empty());
  EXPECT_TRUE(selector->isHidden());

  const auto twoFloors = buildingWithFloors(2, 0);
  show(twoFloors);
  ASSERT_FALSE(selector->isHidden());
  show(nullptr);
  EXPECT_TRUE(selector->buttons().empty());
  EXPECT_TRUE(selector->isHidden());
  EXPECT_FALSE(selector->currentFloor());
}

TEST_F(FloorSelectorTest, MoreFloorsThanFitScrollToKeepTheFloorShownInView) {
  // Room for four buttons: ten floors scroll.
  const double size = buttonSize();
  selector->setMaxHeight(4 * size + size / 2);
  const auto building = buildingWithFloors(10, 9);
  show(building);
  EXPECT_EQ(selector->maxVisibleFloorButtons(), 4u);
  EXPECT_DOUBLE_EQ(selector->frame().size.height, (size + kPadding) * 4 + kPadding);
  EXPECT_DOUBLE_EQ(selector->scrollview()->contentSize().height, (size + kPadding) * 10 + kPadding);
  EXPECT_TRUE(selector->scrollview()->isShowingScrollIndicators()) << "flashed: not every floor fits";

  // The first button in view for the floor shown at each position (floors run 9 down to 0).
  struct Case {
    int position;
    int firstInView;
  };
  for (const Case& step : {Case{1, 0}, Case{5, 3}, Case{8, 6}, Case{0, 0}, Case{9, 6}}) {
    building->setCurrentFloor(9 - step.position);
    show(building);
    const double offset = kPadding + step.firstInView * (size + kPadding);
    EXPECT_DOUBLE_EQ(selector->scrollview()->contentOffset().y, offset) << "position " << step.position;
    // The bands show as far as a button's size of buttons lies beyond the view.
    const double below =
        selector->scrollview()->contentSize().height - (offset + selector->scrollview()->frame().size.height);
    EXPECT_DOUBLE_EQ(selector->topScrollIndicator()->alpha(), std::min(size, offset) / size);
    EXPECT_DOUBLE_EQ(selector->bottomScrollIndicator()->alpha(), std::clamp(below, 0.0, size) / size);
  }

  // The button of the floor shown is on screen: floor 4 at position 5 is the third in view.
  building->setCurrentFloor(4);
  show(building);
  const auto image = picture();
  ASSERT_TRUE(image);
  const Rect third = buttonOnScreen(2);
  EXPECT_TRUE(colorsAt(*image, {{{third.origin.x + 3, third.origin.y + size / 2}, kLightGray, "floor 4"}}));
}

TEST_F(FloorSelectorTest, WithRoomForOneButtonTheFirstInViewIsNeverAboveTheTop) {
  const double size = buttonSize();
  selector->setMaxHeight(size + 2);
  show(buildingWithFloors(10, 9));
  ASSERT_EQ(selector->maxVisibleFloorButtons(), 1u);
  EXPECT_DOUBLE_EQ(selector->scrollview()->contentOffset().y, kPadding);
}

TEST_F(FloorSelectorTest, AnIconTallerThanTheRoomLeavesNoButtonsVisibleNotANegativeCount) {
  auto context = platform::ImageContext::create({8, 8}, false, 1);
  ASSERT_TRUE(context);
  selector->setTopIcon(context->finishImage());
  // Room for less than the icon (as high as the selector is wide) by more than a button.
  selector->setMaxHeight(1);
  show(buildingWithFloors(3, 0));
  const double iconHeight = selector->frame().size.width;
  EXPECT_DOUBLE_EQ(selector->topImageHeightConstraint()->constant(), iconHeight);
  EXPECT_EQ(selector->maxVisibleFloorButtons(), 0u);
  EXPECT_DOUBLE_EQ(selector->heightConstraint()->constant(), iconHeight + kPadding);
}

TEST_F(FloorSelectorTest, ALargerTextSizeMakesLargerButtons) {
  const auto building = buildingWithFloors(3, 1);  // the selector holds the building it shows weakly
  show(building);
  setCategory(ContentSizeCategory::AccessibilityExtraExtraExtraLarge);  // fonts times 4
  superview->layoutIfNeeded();
  const double size = std::max(llgWidth(4), selector->frame().size.width - 2 * kPadding);
  ASSERT_GT(llgWidth(4), HXFloorSelectorControl::kMinimumWidth);
  EXPECT_DOUBLE_EQ(selector->widthConstraint()->constant(), 2 * kPadding + llgWidth(4));
  ASSERT_EQ(selector->buttons().size(), 3u);
  EXPECT_FLOAT_EQ(selector->buttons()[0]->frame().size.width, size);
  EXPECT_DOUBLE_EQ(selector->buttons()[0]->titleLabel()->font().pointSize(), 4 * 16);
}

TEST_F(FloorSelectorTest, TakenOffTheScreenByDeactivate) {
  show(buildingWithFloors(3, 1));
  selector->deactivate();
  EXPECT_FALSE(selector->superview());
  selector->addToView(superview);
  selector->addToView(superview);
  EXPECT_EQ(std::count(superview->subviews().begin(), superview->subviews().end(), selector), 1);
}

}  // namespace
}  // namespace corvella::testing
