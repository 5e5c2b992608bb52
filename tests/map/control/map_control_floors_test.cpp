// The floor the map control shows for the building in view: the current floor when the
// building has it, else its default floor, else the nearest (the lower of two as near); the
// delegate may refuse an automatic switch; the building's outline goes on the map.
#include <gtest/gtest.h>

#include "Public/data/records/HXFloor.h"
#include "tests/map/control/map_control_fixture.h"

namespace corvella::testing {
namespace {

std::shared_ptr<HXBuilding> buildingWithFloors(const std::string& id, const std::vector<int>& floors,
                                               std::optional<double> defaultFloor = std::nullopt) {
  auto building = std::make_shared<HXBuilding>();
  building->setBuildingId(id);
  HXBuilding::Floors table;
  for (const int floor : floors) {
    auto record = std::make_shared<HXFloor>();
    record->setZIndex(floor);
    table[std::to_string(floor)] = record;
  }
  building->setFloors(std::move(table));
  building->setDefaultFloor(defaultFloor);
  return building;
}

class RefusingDelegate : public RecordingMapControlDelegate {
 public:
  bool implements(Operation operation) const override {
    return operation == Operation::AllowAutomaticSwitchToFloor ||
           RecordingMapControlDelegate::implements(operation);
  }
  bool allowAutomaticSwitchToFloor(std::int32_t floor) override {
    asked.push_back(floor);
    return false;
  }
  std::vector<std::int32_t> asked;
};

TEST_F(MapControlTest, TheFloorShownIsTheCurrentOneElseTheDefaultElseTheNearest) {
  provideSampleKey();
  makeControl(makeMap());
  ASSERT_TRUE(runUntilReady());
  struct Case {
    int current;
    std::vector<int> floors;
    std::optional<double> defaultFloor;
    int shown;
  };
  const std::vector<Case> cases = {
      {0, {-1, 1}, std::nullopt, -1},  // two as near: the lower
      {5, {0, 1, 2}, std::nullopt, 2},
      {1, {0, 1, 2}, 0, 1},  // the current floor wins over the default
      {3, {0, 1}, 1, 1},
      {2, {}, std::nullopt, 0},  // no floors: floor 0
  };
  int index = 0;
  for (const auto& c : cases) {
    control->setCurrentFloor(c.current);
    // A building of its own for each case: a new building always applies its floor.
    control->onBuildingWithinBoundsReady(
        buildingWithFloors("case" + std::to_string(index++), c.floors, c.defaultFloor));
    EXPECT_EQ(control->currentFloor(), c.shown) << "current " << c.current;
  }
}

TEST_F(MapControlTest, ARefusedSwitchKeepsFloorAndBuildingButTheFocusStillMoves) {
  provideSampleKey();
  auto refusing = std::make_shared<RefusingDelegate>();
  delegate = refusing;
  makeControl(makeMap());
  ASSERT_TRUE(runUntilReady());
  const auto first = buildingWithFloors("first", {0, 1});
  control->onBuildingWithinBoundsReady(first);
  ASSERT_EQ(control->currentBuilding(), first);

  const auto second = buildingWithFloors("second", {2, 3});
  control->onBuildingWithinBoundsReady(second);
  EXPECT_EQ(refusing->asked, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(control->currentFloor(), 0);
  EXPECT_EQ(control->currentBuilding(), first);
  EXPECT_EQ(control->focusedBuildingLocation(), second->asLocationObject());

  // The same building on the same floor again: nobody is asked, nothing changes.
  control->onBuildingWithinBoundsReady(first);
  EXPECT_EQ(refusing->asked.size(), 1u);
}

TEST_F(MapControlTest, TheCameraAtRestOverABuildingShowsItsFloorTilesAndOutline) {
  provideSampleKey();
  const auto map = makeMap();
  makeControl(map);
  ASSERT_TRUE(runUntilReady());
  platform.advance(std::chrono::seconds(1));
  ASSERT_TRUE(platform.settle());
  ASSERT_TRUE(control->currentBuilding()) << "the building under the fitted camera";
  const auto layer = control->currentFloorLayer();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->map(), map);
  EXPECT_EQ(layer->zIndex(), 0);
  // The outline is drawn from zoom 15 on in the highlight colour.
  ASSERT_GE(map->camera().zoom, 15) << "the venue fills the view";
  bool outlined = false;
  for (const auto& overlay : map->overlays()) {
    const auto polygon = std::dynamic_pointer_cast<platform::Polygon>(overlay);
    if (polygon && polygon->zIndex() == HXMapControl::zIndexForBuildingOutlineHighlight()) {
      outlined = true;
      EXPECT_EQ(polygon->strokeColor(), platform::Color::fromHexString("#ef6cce"));
      EXPECT_FALSE(polygon->fillColor());
    }
  }
  EXPECT_TRUE(outlined);
}

TEST_F(MapControlTest, RuleChangesWithinThreeHundredMillisecondsMakeOneWindow) {
  provideSampleKey();
  makeControl(makeMap());
  ASSERT_TRUE(runUntilReady());
  // The sample's icons arrive first: each one updates its rule and would open a window.
  platform.advance(std::chrono::seconds(1));
  ASSERT_TRUE(platform.settle());
  ASSERT_EQ(control->displayRuleChangeCount(), 0u);
  auto rule = HXLocationDisplayRule::initWithNameAndIconAndZoomLevelOn("MeetingRoom", nullptr, 17);
  for (int change = 0; change < 3; ++change) {
    control->displayRuleWasUpdated(*rule);
    ASSERT_TRUE(platform.settle());
    EXPECT_EQ(control->displayRuleChangeCount(), static_cast<std::uint64_t>(change + 1));
    platform.advance(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(control->displayRuleChangeCount(), 0u) << "the window closed 300 ms after its first change";
  control->displayRuleWasUpdated(*rule);
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(control->displayRuleChangeCount(), 1u) << "a change after the window opens a new one";
}

TEST_F(MapControlTest, OfTwoDataSetsFiftyMillisecondsApartOnlyTheSecondIsShown) {
  provideSampleKey();
  makeControl(makeMap());
  ASSERT_TRUE(runUntilReady());
  platform.advance(std::chrono::seconds(1));
  ASSERT_TRUE(platform.settle());
  auto first = std::make_shared<HXLocationDataset>(HXMapControl::Locations{});
  auto second = std::make_shared<HXLocationDataset>(HXMapControl::Locations{});
  control->onLocationsReady(first);
  platform.advance(std::chrono::milliseconds(50));
  control->onLocationsReady(second);
  platform.advance(std::chrono::milliseconds(200));
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(control->locationData(), second);
}

}  // namespace
}  // namespace corvella::testing
