// Selection, search results and camera moves of the map control on rooms of the sample
// venue's ground floor: the highlight outline and fill of the selected room, deselection,
// the camera fitted to a search result with 80 points to spare, and areas brought into view
// only when they are not in view already.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "map/markers/HXLocationMarkerManager.h"
#include "platform/mapkit/map_animation.h"
#include "platform/mapkit/map_renderer.h"
#include "tests/map/control/map_control_fixture.h"
#include "tests/support/pixel_probe.h"

namespace corvella::testing {
namespace {

const platform::Color kBlack(0, 0, 0);
const platform::Color kHighlight = platform::Color::fromHexString("#ef6cce");

class SelectionTest : public MapControlTest {
 protected:
  // The sample's location of that name on the ground floor.
  std::shared_ptr<HXLocation> groundFloor(const std::string& name) {
    if (sample.empty())
      for (auto& feature : nlohmann::json::parse(*backend->content(backend->syncUrl("locations", "en"))))
        if (auto location = HXLocation::fromJson(std::move(feature))) sample.push_back(std::move(location));
    for (const auto& location : sample)
      if (location->name() == name && location->floor() == 0) return location;
    ADD_FAILURE() << "no " << name;
    return std::make_shared<HXLocation>();
  }
  static platform::LocationCoordinate middleOf(const HXLocation& location) {
    const auto box = *location.getCoordinateBounds();
    return {(box.northEast().latitude + box.southWest().latitude) / 2,
            (box.northEast().longitude + box.southWest().longitude) / 2};
  }
  // Lets an animated camera move land.
  void landCamera() {
    platform.advance(platform::kDefaultMapAnimationDuration);
    ASSERT_TRUE(platform.settle());
  }

  std::vector<std::shared_ptr<HXLocation>> sample;
};

TEST_F(SelectionTest, TheSelectedRoomIsOutlinedAndFilledInTheHighlightColourUntilDeselected) {
  const auto room = groundFloor("Lecture hall 0.09");
  const auto map = makeMap({middleOf(*room), 20});
  makeControl(map);
  const auto box = *room->getCoordinateBounds();
  const auto& ne = box.northEast();
  const auto& sw = box.southWest();
  const auto at = [&](double latitude, double longitude) {
    return map->projection().pointForCoordinate({latitude, longitude});
  };
  // Inside the room away from its marker, on its north wall, and outside it.
  const auto inside = at(sw.latitude + (ne.latitude - sw.latitude) * 0.25,
                         sw.longitude + (ne.longitude - sw.longitude) * 0.2);
  const auto wall = at(ne.latitude, sw.longitude + (ne.longitude - sw.longitude) * 0.2);
  const auto outside = at(ne.latitude + (ne.latitude - sw.latitude) * 0.2, sw.longitude);
  const auto drawn = [&] { return platform::renderMapImage(*map, {.scale = 1, .backgroundColor = kBlack}); };

  control->setSelectedLocation(room);
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(control->selectedLocation(), room);
  const auto outline = control->locationHighlightOutline();
  EXPECT_EQ(outline->zIndex(), HXMapControl::zIndexForLocationOutlineHighlight());
  EXPECT_FALSE(outline->isTappable());
  const auto selected = drawn();
  ASSERT_TRUE(selected);
  // The fill is the highlight colour at alpha 0.2 over what lies beneath: the picture with
  // the outline taken off shows that.
  outline->setMap(nullptr);
  const auto beneath = pixelAtPoint(*drawn(), inside);
  outline->setMap(map);
  const auto blend = [&](int under, double highlight) { return 0.8 * under / 255 + 0.2 * highlight; };
  const platform::Color fill(blend(beneath.red, kHighlight.red()), blend(beneath.green, kHighlight.green()),
                             blend(beneath.blue, kHighlight.blue()));
  EXPECT_TRUE(colorsAt(*selected, {{inside, fill, "the fill"},
                                   {wall, kHighlight, "the outline"},
                                   {outside, kBlack, "outside the room"}}));

  control->setSelectedLocation(room);  // the same location again: nothing changes
  EXPECT_EQ(outline->map(), map);

  control->setSelectedLocation(nullptr);
  EXPECT_FALSE(control->selectedLocation());
  EXPECT_FALSE(map->selectedMarker());
  EXPECT_FALSE(outline->map());
  EXPECT_TRUE(colorsAt(*drawn(), {{inside, kBlack, "no fill"}, {wall, kBlack, "no outline"}}));
}

// The marker of the selected location is selected again when its own rule changes and when
// new location data arrive (the map view's selection was lost meanwhile).
TEST_F(SelectionTest, TheSelectedMarkerIsSelectedAgainAfterARuleChangeAndNewData) {
  provideSampleKey();
  const auto room = groundFloor("Lecture hall 0.09");
  const auto map = makeMap({middleOf(*room), 20});
  makeControl(map);
  ASSERT_TRUE(runUntilReady());
  control->setSelectedLocation(room);
  const auto marker = control->markerMngr()->markerForLocation(room);
  ASSERT_TRUE(platform.runMainUntil([&] { return marker->map() != nullptr; })) << "the marker's icon arrived";

  map->setSelectedMarker(nullptr);
  auto own = HXLocationDisplayRule::initWithNameAndIconAndZoomLevelOn("own", nullptr, 15);
  control->setDisplayRule(own, room);
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(map->selectedMarker(), marker) << "after its rule changed";

  map->setSelectedMarker(nullptr);
  control->onLocationsReady(std::make_shared<HXLocationDataset>(HXMapControl::Locations{room}));
  platform.advance(std::chrono::milliseconds(100));
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(map->selectedMarker(), marker) << "after new location data";
}

TEST_F(SelectionTest, ASearchResultOfThreeIsFittedWithEightyPointsToSpare) {
  const std::vector<std::shared_ptr<HXLocation>> rooms = {
      groundFloor("Reception\nInformation"), groundFloor("Malmö"), groundFloor("Lecture hall 0.42")};
  const auto map = makeMap({middleOf(*rooms[1]), 15});
  makeControl(map);
  ASSERT_TRUE(platform.settle());
  platform::MapCoordinateBounds points;
  for (const auto& room : rooms) points = points.including(room->geometry()->getCoordinate());
  const auto expected = map->cameraForBounds(points, {80, 80, 80, 80});
  ASSERT_TRUE(expected);

  control->setSearchResult(rooms);
  control->showSearchResult(true);
  landCamera();
  EXPECT_EQ(map->camera(), *expected);
  EXPECT_FALSE(map->selectedMarker());
}

// The camera stays when the area is in view, fits an area larger than the view with 44
// points to spare, and centres on a small area partly out of view at the same zoom; bearing
// and viewing angle stay in each case.
TEST_F(SelectionTest, AnAreaIsBroughtIntoViewOnlyWhenItIsNotInViewAlready) {
  const platform::CameraPosition start{{55.7858, 12.5203}, 18, 20, 0};
  const auto map = makeMap(start);
  makeControl(map);
  ASSERT_TRUE(platform.settle());
  const auto region = map->projection().visibleRegion();
  const auto boxAround = [](const platform::LocationCoordinate& middle, double half) {
    return platform::MapCoordinateBounds({middle.latitude - half, middle.longitude - half},
                                         {middle.latitude + half, middle.longitude + half});
  };
  const auto large = boxAround(start.target, 0.05);
  auto fitted = *map->cameraForBounds(large, {44, 44, 44, 44});
  fitted.bearing = start.bearing;
  struct Case {
    platform::MapCoordinateBounds bounds;
    platform::LocationCoordinate centre;
    platform::CameraPosition camera;
    const char* what;
  };
  const std::vector<Case> cases = {
      {boxAround(start.target, 0.00002), start.target, start, "in view: the camera stays"},
      {large, start.target, fitted, "larger than the view: fitted"},
      {boxAround(region.farRight, 0.00002),
       region.farRight,
       {region.farRight, 18, 20, 0},
       "small, partly out of view: centred at the same zoom"},
  };
  for (const auto& c : cases) {
    map->setCamera(start);
    control->showAreaOfCoordinateBounds(c.bounds, c.centre, false);
    landCamera();
    const auto& camera = map->camera();
    EXPECT_NEAR(camera.target.latitude, c.camera.target.latitude, 1e-9) << c.what;
    EXPECT_NEAR(camera.target.longitude, c.camera.target.longitude, 1e-9) << c.what;
    EXPECT_EQ(camera.zoom, c.camera.zoom) << c.what;
    EXPECT_EQ(camera.bearing, start.bearing) << c.what;
  }
}

}  // namespace
}  // namespace corvella::testing
