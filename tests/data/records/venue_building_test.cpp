// Venues, buildings and floors: floor order and lookup, outline bounds, styles, the graph
// check, the venue as a location, and the nearest venue.
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "Private/data/services/HXServices.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/records/HXBuildingDataset.h"
#include "Public/data/records/HXLocation.h"
#include "Public/data/records/HXVenueCollection.h"
#include "tests/data/services/test_services.h"

using namespace corvella;

using corvella::platform::readJsonRecord;
using nlohmann::json;

namespace {

// The id doubles as the name, so a test can recognise the floor by either. The outline is one ring
// whose last corner repeats the first; the extra brace level is the list of rings.
json floorJson(const char* id) {
  return {
      {"id", id},
      {"name", id},
      {"geometry",
       {{"type", "Polygon"}, {"coordinates", {{{12.5, 55.6}, {12.6, 55.6}, {12.6, 55.7}, {12.5, 55.6}}}}}}};
}

// bbox is west, south, east, north and must have all four. The ring takes three corners of that
// box, which touch its four sides, so bounds made from the ring equal the bbox. Id "1" gives the
// name "Key1" and the graph "G1".
json venueJson(const char* id, std::vector<double> bbox) {
  return {
      {"id", id},
      {"name", std::string("Key") + id},
      {"tilesUrl", "t"},
      {"graphId", std::string("G") + id},
      {"styles",
       {{{"folder", "Default"}, {"displayName", "D"}}, {{"folder", "night"}, {"displayName", "N"}}}},
      {"geometry",
       {{"bbox", bbox}, {"coordinates", {{{bbox[0], bbox[1]}, {bbox[2], bbox[1]}, {bbox[2], bbox[3]}}}}}}};
}

// The floors carry no index of their own in the JSON: the -1.0 checked below can only come from
// the table key "-1".
TEST(BuildingFloors, ComeHighestFirstWithTheirTableKeysAsIndex) {
  auto building = readJsonRecord<HXBuilding>(
      {{"id", "b"},
       {"floors", {{"0", floorJson("ground")}, {"1", floorJson("first")}, {"-1", floorJson("basement")}}}});
  ASSERT_TRUE(building);
  const auto floors = building->getFloorArray();
  ASSERT_EQ(floors.size(), 3u);
  EXPECT_EQ(floors[0]->floorId(), "first");
  EXPECT_EQ(floors[1]->floorId(), "ground");
  EXPECT_EQ(floors[2]->floorId(), "basement");
  EXPECT_EQ(floors[2]->zIndex(), -1.0);

  EXPECT_EQ(building->getFloor()->floorId(), "ground");  // no current floor: 0 is stored first
  building->showBuilding(7.0, {});                       // no such floor: back to 0
  EXPECT_EQ(building->currentFloor(), 0);
  building->showBuilding(-1.0, {});
  EXPECT_EQ(building->getFloor()->floorId(), "basement");
  // A current floor beyond any integer names no floor.
  for (double outside : {1e300, -1e19, std::numeric_limits<double>::quiet_NaN()}) {
    // Setting the floor directly does not fall back to 0 as showBuilding does. None of these
    // values can be converted to an integer, so the lookup has to turn them away before it forms a
    // key.
    building->setCurrentFloor(outside);
    EXPECT_FALSE(building->getFloor()) << outside;
  }

  // One floor that cannot be read costs the building.
  json bad = floorJson("x");
  // Id and name stay valid; only the kind of geometry makes this floor unreadable, since a point
  // has no outline.
  bad["geometry"] = {{"type", "Point"}, {"coordinates", {12.5, 55.6}}};
  EXPECT_FALSE(readJsonRecord<HXBuilding>({{"id", "b"}, {"floors", {{"0", floorJson("g")}, {"1", bad}}}}));
}

// Keeps the ids in a list instead of a number, so a second call for the same building would show
// up as a second entry.
class ReadyCounter : public HXBuildingDelegate {
 public:
  std::vector<std::string> ready;
  void onBuildingReady(const std::string& id) override { ready.push_back(id); }
};

// Floors report by index. After floor 0 the delegate has heard nothing; after floor 1 it has heard
// "b" exactly once.
TEST(BuildingTiles, TellTheDelegateOnceEveryFloorIsReady) {
  auto building =
      readJsonRecord<HXBuilding>({{"id", "b"}, {"floors", {{"0", floorJson("g")}, {"1", floorJson("f")}}}});
  auto delegate = std::make_shared<ReadyCounter>();
  building->setDelegate(delegate);
  building->onOfflineTilesReady(0.0, nullptr);
  EXPECT_TRUE(delegate->ready.empty());
  building->onOfflineTilesReady(1.0, nullptr);
  EXPECT_EQ(delegate->ready, std::vector<std::string>{"b"});
}

// The smallest latitude and longitude go through float on the way. Near 56 degrees that can move a
// value by about 0.000002, so the expected numbers are rounded the same way and can then be
// compared exactly.
TEST(OutlineBounds, AreMadeOnceAtSinglePrecision) {
  auto building = readJsonRecord<HXBuilding>(
      {{"id", "b"},
       {"geometry", {{"type", "Polygon"}, {"coordinates", {{{12.123456789, 55.987654321}, {12.2, 56.0}}}}}}});
  const auto bounds = building->getBuildingBounds();
  EXPECT_EQ(bounds.southWest().latitude, static_cast<double>(55.987654321f));
  EXPECT_EQ(bounds.southWest().longitude, static_cast<double>(12.123456789f));
  // The bounds made by the first call are kept: replacing the source with an empty array does not
  // change the answer below.
  building->setBounds(json::array());
  EXPECT_EQ(building->getBuildingBounds().southWest().latitude, static_cast<double>(55.987654321f));
}

TEST(IntersectionArea, IsZeroForBoundsThatOnlyTouch) {
  using corvella::platform::MapCoordinateBounds;
  const MapCoordinateBounds a({0, 0}, {1, 2}), touching({1, 0}, {2, 2}), overlapping({0.5, 1}, {3, 3});
  EXPECT_EQ(HXBuildingDataset::intersectionAreaBetweenBounds(a, touching), 0);
  // The overlap is negative on both axes here, 1 - 5 = -4 and 2 - 5 = -3. Multiplied unchecked
  // they would give an area of 12.
  EXPECT_EQ(HXBuildingDataset::intersectionAreaBetweenBounds(a, MapCoordinateBounds({5, 5}, {6, 6})), 0);
  // The first axis overlaps from 0.5 to 1 and the second from 1 to 2, so the area is 0.5 * 1 =
  // 0.5.
  EXPECT_DOUBLE_EQ(HXBuildingDataset::intersectionAreaBetweenBounds(a, overlapping), 0.5);
}

// The style is chosen again after each new override. The result keeps the venue's own spelling, so
// "NIGHT" yields "night"; "n*" matches it as a pattern, and an override that matches nothing falls
// back to the default.
TEST(VenueStyles, PreferTheOverridesFolderInAnyCase) {
  auto venue = readJsonRecord<HXVenue>(venueJson("1", {12, 55, 12.1, 55.1}));
  ASSERT_TRUE(venue);
  EXPECT_EQ(venue->getDefaultStyle()->folder(), "Default");
  venue->setMapStyleOverride(std::make_shared<HXMapStyle>("NIGHT"));
  EXPECT_EQ(venue->getDefaultStyle()->folder(), "night");
  venue->setMapStyleOverride(std::make_shared<HXMapStyle>("n*"));
  EXPECT_EQ(venue->getDefaultStyle()->folder(), "night");
  venue->setMapStyleOverride(std::make_shared<HXMapStyle>("satellite"));
  EXPECT_EQ(venue->getDefaultStyle()->folder(), "Default");
}

TEST(VenueGraphs, AreFoundByExactGraphId) {
  // The graph ids the route-network service answers with.
  auto graphIds = std::make_shared<std::optional<std::vector<std::string>>>();
  // The hook shares the pointer, so one installation serves all cases: each case only changes the
  // value behind it.
  corvella::testing::ScopedServices services([graphIds](HXServices& services) {
    services.routing.routeNetworkGraphIds = [graphIds](auto completion) { completion(*graphIds); };
  });
  struct Case {
    std::optional<std::vector<std::string>> graphIds;
    bool hasGraph;
  };
  // The venue's graph is "G1". No answer counts as no graph, "g1" differs in case and "G2" is
  // another graph; the match may stand anywhere in the list.
  for (const Case& c : {Case{std::nullopt, false}, Case{std::vector<std::string>{"g1", "G2"}, false},
                        Case{std::vector<std::string>{"x", "G1"}, true}}) {
    *graphIds = c.graphIds;
    // Read anew for each case, so that no result of an earlier answer carries over.
    auto venue = readJsonRecord<HXVenue>(venueJson("1", {12, 55, 12.1, 55.1}));
    EXPECT_EQ(venue->hasGraph(), c.hasGraph);
  }
}

TEST(VenueLocations, UseTheLowerCaseKeyAndEnterTheReadableId) {
  // The location-source index's table of readable ids.
  auto readableIds = std::make_shared<std::map<std::string, std::string>>();
  corvella::testing::ScopedServices services([readableIds](HXServices& services) {
    services.locations.setReadableLocationId =
        [readableIds](const std::string& readable, const std::string& id) { (*readableIds)[readable] = id; };
  });
  json object = venueJson("7", {12, 55, 12.1, 55.1});
  // The record's name becomes the key, in lower case, and also the location's alias. The name
  // people see comes from venueInfo instead.
  object["name"] = "MainCAMPUS";
  object["anchor"] = {{"type", "Point"}, {"coordinates", {12.05, 55.05}}};
  object["venueInfo"] = {{"name", "Main campus"}};
  auto venue = readJsonRecord<HXVenue>(object);
  EXPECT_EQ(venue->venueKey(), "maincampus");
  auto location = venue->getLocation();
  EXPECT_EQ(location->name(), "Main campus");
  EXPECT_EQ(location->baseType(), HXLocationBaseTypeVenue);
  EXPECT_EQ(location->locationId(), "7");
  EXPECT_EQ(location->aliases(), std::vector<std::string>{"maincampus"});
  EXPECT_EQ(location->categories().at("VENUE"), "VENUE");
  EXPECT_TRUE(location->hx_polygon());
  EXPECT_DOUBLE_EQ(location->geometry()->lat(), 55.05);
  EXPECT_EQ(readableIds->at("cr_v_maincampus"), "7");
}

// A radius of 10000 m admits both venues and the closer one wins, 2000 m admits only the near one
// and 1000 m neither. The point lies on the edge of the near box, so that last case also shows
// that the distance runs to the centre, not to the outline.
TEST(NearestVenue, IsTheClosestWithinTheRadiusWhateverTheListOrder) {
  // Centres about 1.1 km and 5.6 km north of the point.
  const json near = venueJson("near", {12.49, 55.60, 12.51, 55.62});
  const json far = venueJson("far", {12.49, 55.64, 12.51, 55.66});
  const HXPoint point(55.60, 12.50);
  // Both orders are tried, so that taking the first or the last venue in range cannot pass by
  // luck.
  for (const json& venues : {json::array({near, far}), json::array({far, near})}) {
    auto collection = HXVenueCollection::initWithData(venues.dump());
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->getNearestVenue(point, 10000)->venueId(), "near");
    EXPECT_EQ(collection->getNearestVenue(point, 2000)->venueId(), "near");
    EXPECT_FALSE(collection->getNearestVenue(point, 1000));
  }
}

TEST(VenueCollections, FindBuildingsByExactIdAcrossVenues) {
  auto collection = HXVenueCollection::initWithData(
      json::array({venueJson("a", {0, 0, 1, 1}), venueJson("b", {0, 0, 1, 1})}).dump());
  auto building = std::make_shared<HXBuilding>();
  building->setBuildingId(std::string("B1"));
  // The building goes into the second venue, so the search has to go on past the first. The result
  // is compared by pointer: it must be this very object.
  collection->venues()[1]->setBuildings({building});
  EXPECT_EQ(collection->getBuilding("B1"), building);
  EXPECT_FALSE(collection->getBuilding("b1"));
}

// The values read in the loop depend on timing and are thrown away. The loop can only reveal a
// crash or, under a thread sanitizer, a data race.
TEST(VenueRecords, AreSafeToReadWhileMapDisplayReplacesTheirState) {
  auto venue = readJsonRecord<HXVenue>(venueJson("1", {12, 55, 12.1, 55.1}));
  auto building = std::make_shared<HXBuilding>();
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      venue->setBuildings({building});
      venue->setMapStyleOverride(std::make_shared<HXMapStyle>(i % 2 ? "night" : "default"));
      venue->setHasGraph(i % 2);
      building->setCurrentFloor(i % 3);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    (void)venue->buildings().size();
    (void)venue->getDefaultStyle();
    (void)venue->hasGraph();
    (void)building->currentFloor();
    (void)venue->getVenueBounds();
  }
  // Joined before the final check, so the last write is visible to it, and before the locals that
  // the thread uses by reference go away.
  writer.join();
  EXPECT_EQ(venue->buildings().size(), 1u);
}

}  // namespace
