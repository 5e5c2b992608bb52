// The floor selector on the map control's map view, against the sample venue's loopback
// backend: the built-in selector comes with the venues at the map's right edge and a tap
// on a floor shows that floor and tells the application; an application's own selector
// takes its place and gives it back; a hidden selector stays off the map view.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Private/testing/HXTestHooks.h"
#include "map/floorselector/HXFloorSelectorControl.h"
#include "platform/ui/tap_driver.h"
#include "platform/ui/view_image.h"
#include "tests/map/control/map_control_fixture.h"
#include "tests/support/pixel_probe.h"

namespace corvella::testing {
namespace {

using platform::Color;
using platform::Point;

const Color kWhite(1, 1, 1);
const Color kLightGray(2.0 / 3, 2.0 / 3, 2.0 / 3);

// The sample venue's Nexus Hall: floors B1 (-1), 0, 1 and 2.
constexpr char kNexusHallId[] = "a0b7e5e0f769c80ce43da1a8f34c2e22";

class FloorRecordingMapControlDelegate : public RecordingMapControlDelegate {
 public:
  bool implements(Operation operation) const override {
    return operation == Operation::FloorDidChange || RecordingMapControlDelegate::implements(operation);
  }
  void floorDidChange(std::int32_t floor) override { floorChanges.push_back(floor); }
  std::vector<std::int32_t> floorChanges;
};

// An application's own selector: records what the control tells it.
class RecordingFloorSelector : public HXFloorSelectorProtocol {
 public:
  void updateFloors(const std::shared_ptr<HXBuilding>& building) override { shown.push_back(building); }
  void setFloor(double floor) override { floorsSet.push_back(floor); }
  void deactivate() override { ++deactivations; }
  std::shared_ptr<HXFloorSelectorDelegate> delegate() const override { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HXFloorSelectorDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }

  std::vector<std::shared_ptr<HXBuilding>> shown;
  std::vector<double> floorsSet;
  int deactivations = 0;

 private:
  std::weak_ptr<HXFloorSelectorDelegate> delegate_;
};

class FloorSelectorOnMapTest : public MapControlTest {
 protected:
  void SetUp() override {
    MapControlTest::SetUp();
    resetFloorSelectorSettingsForTesting();
    delegate = floorListener;
  }
  void TearDown() override {
    MapControlTest::TearDown();
    resetFloorSelectorSettingsForTesting();
  }

  std::shared_ptr<HXBuilding> nexusHall() {
    auto found = std::make_shared<std::shared_ptr<HXBuilding>>();
    auto done = std::make_shared<bool>(false);
    control->venueProvider()->getBuildingWithId(kNexusHallId, [found, done](auto building, auto) {
      *found = building;
      *done = true;
    });
    EXPECT_TRUE(platform.runMainUntil([done] { return *done; }));
    return *found;
  }
  // The control as the selectors' delegate.
  HXFloorSelectorDelegate* controlAsListener() const { return control.get(); }

  std::shared_ptr<FloorRecordingMapControlDelegate> floorListener =
      std::make_shared<FloorRecordingMapControlDelegate>();
};

TEST_F(FloorSelectorOnMapTest, TheVenuesBringItToTheRightEdgeAndATapOnAFloorShowsThatFloor) {
  provideSampleKey();
  const auto map = makeMap();
  makeControl(map);
  ASSERT_TRUE(runUntilReady());
  const auto selector = control->floorSelector();
  ASSERT_TRUE(selector) << "made when the venues arrived";
  EXPECT_EQ(selector->superview(), map);
  EXPECT_EQ(control->effectiveFloorSelector(), selector);
  EXPECT_EQ(selector->delegate().get(), controlAsListener());
  EXPECT_DOUBLE_EQ(selector->maxHeight(), kMapSize.height / 2);

  // The camera comes to rest over the building: the control shows its floor 0 and hands the
  // building to the selector.
  const auto building = nexusHall();
  ASSERT_TRUE(building && building->anchor());
  map->setCamera({building->anchor()->getCoordinate(), 19, 0, 0});
  platform.advance(std::chrono::seconds(1));
  ASSERT_TRUE(platform.settle());
  ASSERT_EQ(control->currentBuilding(), building);
  ASSERT_EQ(selector->buttons().size(), 4u);
  std::vector<std::string> titles;
  for (const auto& button : selector->buttons()) titles.push_back(button->currentTitle().value_or(""));
  EXPECT_EQ(titles, (std::vector<std::string>{"2", "1", "0", "B1"}));

  // At the right edge, 4 points in; floor 0, the third button, is the one shown.
  const auto image = platform::imageOfView(*map, 1);
  ASSERT_TRUE(image);
  const platform::Rect frame = selector->frame();
  EXPECT_DOUBLE_EQ(frame.origin.x + frame.size.width, kMapSize.width - 4);
  const double step = selector->buttons()[0]->frame().size.height + 1;
  const auto buttonCorner = [&](int position) {
    return Point{frame.origin.x + 4, frame.origin.y + 4 + step * position};
  };
  EXPECT_TRUE(colorsAt(*image, {{buttonCorner(0), kWhite, "floor 2"},
                                {buttonCorner(1), kWhite, "floor 1"},
                                {buttonCorner(2), kLightGray, "floor 0, shown"},
                                {buttonCorner(3), kWhite, "B1"}}));

  const Point floorOne{buttonCorner(1).x + step / 2 - 3, buttonCorner(1).y + step / 2 - 3};
  ASSERT_EQ(platform::tapAtPoint(*map, floorOne), selector->buttons()[1]);
  EXPECT_EQ(control->currentFloor(), 1);
  EXPECT_EQ(floorListener->floorChanges, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(selector->currentFloor(), 1);

  // A dropped control takes the selector off the map view.
  control.reset();
  ASSERT_TRUE(platform.settle());
  EXPECT_FALSE(selector->superview());
}

TEST_F(FloorSelectorOnMapTest, HiddenBeforeTheVenuesArriveItIsMadeButNotShown) {
  provideSampleKey();
  const auto map = makeMap();
  makeControl(map);
  control->setFloorSelectorHidden(true);
  ASSERT_TRUE(runUntilReady());
  const auto selector = control->floorSelector();
  ASSERT_TRUE(selector);
  EXPECT_FALSE(selector->superview());

  control->setFloorSelectorHidden(false);
  EXPECT_EQ(selector->superview(), map);
  control->setFloorSelectorHidden(true);
  EXPECT_FALSE(selector->superview());
  EXPECT_TRUE(control->floorSelectorHidden());
}

TEST_F(FloorSelectorOnMapTest, AnApplicationsSelectorTakesThePlaceOfTheBuiltInOneAndGivesItBack) {
  provideSampleKey();
  const auto map = makeMap();
  makeControl(map);
  ASSERT_TRUE(runUntilReady());
  const auto builtIn = control->floorSelector();
  ASSERT_TRUE(builtIn);
  const auto building = nexusHall();
  ASSERT_TRUE(building);
  control->setCurrentBuilding(building);

  const auto custom = std::make_shared<RecordingFloorSelector>();
  control->setCustomFloorSelector(custom);
  EXPECT_FALSE(builtIn->superview()) << "the built-in selector left the map view";
  EXPECT_FALSE(control->floorSelector());
  EXPECT_EQ(control->effectiveFloorSelector(), custom);
  EXPECT_EQ(custom->shown, (std::vector<std::shared_ptr<HXBuilding>>{building}));
  ASSERT_EQ(custom->delegate().get(), controlAsListener());

  // Its picks reach the control and the application.
  custom->delegate()->floorHasChanged(2);
  EXPECT_EQ(control->currentFloor(), 2);
  EXPECT_EQ(floorListener->floorChanges, (std::vector<std::int32_t>{2}));

  control->setCustomFloorSelector(custom);
  EXPECT_EQ(custom->shown.size(), 1u) << "the same selector again changes nothing";

  // Cleared while a building is shown: the built-in selector is made again and shows it.
  control->setCustomFloorSelector(nullptr);
  EXPECT_EQ(custom->deactivations, 1);
  EXPECT_FALSE(custom->delegate());
  const auto again = control->floorSelector();
  ASSERT_TRUE(again);
  EXPECT_NE(again, builtIn);
  EXPECT_EQ(control->effectiveFloorSelector(), again);
  EXPECT_EQ(again->superview(), map);
  EXPECT_EQ(again->buttons().size(), 4u);
  EXPECT_EQ(again->delegate().get(), controlAsListener());
}

}  // namespace
}  // namespace corvella::testing
