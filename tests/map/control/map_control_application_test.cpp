// The way an application goes, through the public interface only: it gives the SDK its
// position provider, puts a map control on its map view, shows the user, searches, shows
// the search result on the map, selects a location and clears the map again.
#include <gtest/gtest.h>

#include "map/CorvellaMap.h"
#include "platform/mapkit/map_animation.h"
#include "tests/data/positioning/fake_position_provider.h"
#include "tests/map/control/map_control_fixture.h"

namespace corvella::testing {
namespace {

class HearingPositions : public RecordingMapControlDelegate {
 public:
  bool implements(Operation operation) const override {
    return operation == Operation::OnPositionUpdate || RecordingMapControlDelegate::implements(operation);
  }
  void onPositionUpdate(const std::shared_ptr<HXPositionResult>& position) override {
    positions.push_back(position);
  }
  std::vector<std::shared_ptr<HXPositionResult>> positions;
};

TEST_F(MapControlTest, AnApplicationShowsItsUserAndASearchResultAndSelectsALocation) {
  provideSampleKey();
  const auto provider = std::make_shared<FakePositionProvider>();
  Corvella::setPositionProvider(provider);
  const auto hearing = std::make_shared<HearingPositions>();
  delegate = hearing;
  const auto map = makeMap();
  makeControl(map);
  ASSERT_TRUE(runUntilReady());
  platform.advance(std::chrono::seconds(1));
  ASSERT_TRUE(platform.settle());

  // The user, in the middle of the view on the floor shown.
  control->showUserPosition(true);
  const auto middle = map->camera().target;
  provider->deliver(middle.latitude, middle.longitude, control->currentFloor().value_or(0), 4, 90);
  ASSERT_EQ(hearing->positions.size(), 1u);
  EXPECT_EQ(control->userLocationMarker()->map(), map);
  EXPECT_EQ(control->userLocationCircle()->map(), map);
  ASSERT_TRUE(control->floorSelector());
  EXPECT_EQ(control->floorSelector()->userFloor(), control->currentFloor())
      << "the selector marks the user's floor";

  // A search for the meeting rooms of one city, shown on the map.
  const auto search = [&](const std::string& text) {
    auto query = std::make_shared<HXLocationQuery>();
    query->setQuery(text);
    std::optional<HXMapControl::Locations> found;
    Corvella::locationsProvider()->getLocationsUsingQuery(
        query, [&](std::shared_ptr<HXLocationDataset> result, std::optional<HXError>) {
          found = result && result->list() ? *result->list() : HXMapControl::Locations{};
        });
    EXPECT_TRUE(platform.runMainUntil([&] { return found.has_value(); }));
    return found.value_or(HXMapControl::Locations{});
  };
  const std::optional<HXMapControl::Locations> found = search("Kraków");
  ASSERT_GE(found->size(), 2u);
  control->setSearchResult(found);
  control->showSearchResult(true);
  platform.advance(platform::kDefaultMapAnimationDuration);
  ASSERT_TRUE(platform.settle());
  const platform::MapCoordinateBounds visible(map->projection().visibleRegion());
  for (const auto& location : *found)
    EXPECT_TRUE(visible.containsCoordinate(location->geometry()->getCoordinate())) << location->name();

  // The first is selected: outlined while its area shows.
  control->setSelectedLocation(found->front());
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(control->selectedLocation(), found->front());
  EXPECT_EQ(control->locationHighlightOutline()->map(), map);
  // Behind a marker: the selected location itself; behind another, a copy of its location.
  const auto markerOf = [&](const auto& location) {
    return control->markerMngr()->markerForLocation(location);
  };
  EXPECT_EQ(control->getLocation(markerOf(found->front())), found->front());
  const auto behind = control->getLocation(markerOf(found->back()));
  ASSERT_TRUE(behind);
  EXPECT_NE(behind, found->back());
  EXPECT_EQ(behind->locationId(), found->back()->locationId());
  EXPECT_EQ(control->getLocationById(*found->back()->locationId())->name(), found->back()->name());

  control->clearMap();
  EXPECT_FALSE(control->selectedLocation());
  EXPECT_FALSE(control->searchResult());
  EXPECT_FALSE(control->locationHighlightOutline()->map());

  // Off to a room in the basement: the camera shows it and the floor is the room's.
  const auto basement = search("Office B1.04");
  ASSERT_FALSE(basement.empty());
  control->goTo(basement.front());
  platform.advance(platform::kDefaultMapAnimationDuration);
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(control->currentFloor(), -1);
  EXPECT_TRUE(platform::MapCoordinateBounds(map->projection().visibleRegion())
                  .containsCoordinate(basement.front()->geometry()->getCoordinate()));
}

}  // namespace
}  // namespace corvella::testing
