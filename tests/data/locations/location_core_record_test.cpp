// A location's core record: the parent chain through the readable ids of venue, building
// and floor locations, the status bits against the active period, texts, aliases, base
// types and geometry; the record kept until cleared; a building's and its floors'
// locations made once.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/records/HXBuilding.h"
#include "Public/data/records/HXLocation.h"
#include "platform/dispatch/operation.h"
#include "platform/json/json_mapping.h"
#include "tests/data/locations/current_api_key.h"
#include "tests/support/test_platform.h"

using namespace corvella;

using corvella::platform::readJsonRecord;
using nlohmann::json;

namespace {

// The coordinates of a polygon with a single ring, as longitude before latitude. The ring is
// closed, its last point being equal to the first, and its middle is at 12.51, 55.61, where the
// test locations and the building's anchor lie.
const json kRing = {{{12.50, 55.60}, {12.52, 55.60}, {12.52, 55.62}, {12.50, 55.62}, {12.50, 55.60}}};

// Makes a location with just the values that a core record's parent, position and altitude come
// from. Building, venue and floor may be missing, and the tests use that for outdoor places.
std::shared_ptr<HXLocation> makeLocation(const std::string& id, const std::string& baseType,
                                         std::optional<std::string> building,
                                         std::optional<std::string> venue, std::optional<double> floor) {
  auto location = std::make_shared<HXLocation>();
  location->setLocationId(id);
  location->setLocationBaseTypeString(baseType);
  location->setBuilding(std::move(building));
  location->setVenue(std::move(venue));
  // HXPoint takes the latitude first, the other way round from the coordinates in kRing.
  location->setGeometry(std::make_shared<HXPoint>(55.61, 12.51));
  location->setFloor(floor);
  return location;
}

// Building "b-nex" (administrative id "NEX") with floors 0 and 1, no address unless given.
std::shared_ptr<HXBuilding> readBuilding(std::optional<std::string> address = std::nullopt) {
  json floors = json::object();
  // Floors are keyed by their number written as text.
  for (const char* key : {"0", "1"}) {
    floors[key] = {{"id", std::string("floor-") + key},
                   {"name", std::string("Level ") + key},
                   {"aliases", {std::string("L") + key}},
                   {"geometry", {{"type", "Polygon"}, {"coordinates", kRing}}}};
  }
  json object = {
      {"id", "b-nex"},
      {"administrativeId", "NEX"},
      {"externalId", "EXT-NEX"},
      {"anchor", {{"type", "Point"}, {"coordinates", {12.51, 55.61}}}},
      {"geometry", {{"type", "Polygon"}, {"coordinates", kRing}}},
      {"buildingInfo",
       {{"name", "Nexus Hall"}, {"fields", {{"yearBuilt", {{"type", "yearBuilt"}, {"value", "1991"}}}}}}},
      {"floors", floors}};
  // An empty address is passed on as it is and not treated as missing, because one test needs a
  // building whose address is "".
  if (address) object["address"] = *address;
  auto building = readJsonRecord<HXBuilding>(object);
  EXPECT_TRUE(building);
  return building;
}

// Asks the current index for a text's number, so the tests do not rely on particular values. It
// needs a CurrentAPIKey in scope, as the index pointer is used without a check.
std::int32_t denseId(const char* text) {
  return HXLocationSourceIndex::current()->intIdforStringId(std::string(text));
}

TEST(ParentChains, RunFromRoomToFloorToBuildingToVenue) {
  corvella::testing::CurrentAPIKey key("parents");
  // A venue is found by its name in lower case behind "cr_v_". No venue object is made here, so
  // the test enters the readable id itself.
  HXServices::current()->locations.setReadableLocationId("cr_v_campus", "venue-1");
  const auto building = readBuilding();
  // This has to run before the cases below, since making these locations is what enters the
  // readable ids "cr_b_nex", "nex-0" and "nex-1" that the parents are looked up by.
  const auto made = building->getLocationsForBuildingAndFloors();
  ASSERT_EQ(made.size(), 3u);
  const auto& buildingLocation = made[0];
  const auto& floorOne = made[1];
  EXPECT_EQ(floorOne->locationId(), "floor-1");

  struct Case {
    const char* what;
    std::shared_ptr<HXLocation> location;
    std::int32_t parent;
  };
  // A room in building "NEX" on floor 1 is looked up as "nex-1", which leads to "floor-1". Floor 7
  // would be "nex-7", which nobody entered, so the parent is -1. A location with nothing to look
  // up, such as "lone", is its own parent, and so is the building location as long as it has no
  // venue.
  const Case cases[] = {
      {"room on floor 1", makeLocation("room", "room", "NEX", "campus", 1), denseId("floor-1")},
      {"area on floor 0, building text in lower case", makeLocation("area", "area", "nex", "campus", 0),
       denseId("floor-0")},
      {"room on a floor with no location", makeLocation("room-7", "room", "NEX", "campus", 7), -1},
      {"room of a building never made", makeLocation("lab-room", "room", "LAB", "campus", 0), -1},
      {"floor location", floorOne, denseId("b-nex")},
      {"building location before its venue text is set", buildingLocation, denseId("b-nex")},
      {"outdoor point with only a venue", makeLocation("kiosk", "poi", std::nullopt, "Campus", std::nullopt),
       denseId("venue-1")},
      {"outdoor point of an unknown venue",
       makeLocation("far", "poi", std::nullopt, "elsewhere", std::nullopt), -1},
      {"location with neither building nor venue",
       makeLocation("lone", "poi", std::string(), std::nullopt, 0), denseId("lone")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.location->crLocation()->parentId, c.parent) << c.what;

  buildingLocation->setVenue(std::string("campus"));
  // The loop above has already built this location's record with the building as its own parent.
  // Without clearing it, the new venue text would not show.
  buildingLocation->setCrLocation(nullptr);
  EXPECT_EQ(buildingLocation->crLocation()->parentId, denseId("venue-1"))
      << "building location under its venue";

  // The parent object is the one last read under the parent's id.
  const auto room = cases[0].location;
  EXPECT_EQ(room->parentLocation(), floorOne);
  EXPECT_EQ(room->floorName(), "Level 1");
  EXPECT_FALSE(cases[2].location->parentLocation());
}

TEST(StatusBits, FollowActiveSearchableAndTheActivePeriodInWholeSeconds) {
  corvella::testing::TestPlatform platform;
  corvella::testing::CurrentAPIKey key("status");
  platform.clock().advance(std::chrono::milliseconds(500));
  const double now = std::chrono::duration<double>(platform.clock().wallNow().time_since_epoch()).count();
  // The clock stands half a second further on, so the whole second lies before the exact time.
  // That lets the cases tell a comparison in whole seconds from an exact one.
  const double wholeNow = std::floor(now);
  struct Case {
    const char* what;
    std::uint64_t geoDataStatus;
    std::optional<double> from, to;
    std::uint32_t status;
  };
  // The expected status is a sum of bits: 1 for active, 2 for searchable and 4 for outside the
  // active period, so 3 + 4 = 7 is an active, searchable location out of its period. Without the
  // active bit the result is 0, whatever else is set. A period starting 0.2 s into the current
  // second has begun by the exact time, 0.5 s, but not by the whole second, hence 7.
  for (const auto& c : {
           Case{"inactive", 0, std::nullopt, std::nullopt, 0},
           Case{"searchable but not active", 2, std::nullopt, std::nullopt, 0},
           Case{"active, not searchable", 1, std::nullopt, std::nullopt, 1},
           Case{"active and searchable", 3, std::nullopt, std::nullopt, 3},
           Case{"within its period", 3, wholeNow - 60, wholeNow + 60, 3},
           Case{"period in the past", 1, wholeNow - 120, wholeNow - 60, 5},
           Case{"period in the future", 3, wholeNow + 60, std::nullopt, 7},
           Case{"period starting within the current second", 3, wholeNow + 0.2, std::nullopt, 7},
           Case{"period ending at the current whole second", 3, std::nullopt, wholeNow, 7},
           Case{"inactive in its period", 0, wholeNow - 60, wholeNow + 60, 0},
       }) {
    // Each case gets a new location, because a record once built would be kept and hide the values
    // of the next case.
    auto location = makeLocation("l", "poi", std::nullopt, std::nullopt, std::nullopt);
    location->hx_setGeoDataStatus(c.geoDataStatus);
    location->setActiveFrom(c.from);
    location->setActiveTo(c.to);
    EXPECT_EQ(location->crLocation()->status, c.status) << c.what;
  }
}

TEST(CoreRecords, CarryTextsInTheContentLanguageAliasesTypesAndFloor) {
  corvella::testing::CurrentAPIKey key("texts", "da");
  auto location = makeLocation("room-1", "room", "NEX", std::nullopt, 2);
  location->setName(std::string("Mødelokale Ærø"));
  location->setType(std::string("MeetingRoom"));
  // An alias is split at its commas and put in lower case, so these two entries become the three
  // aliases checked below.
  location->setAliases({"Campus Library", "A,B"});
  location->setCategories({{"Toilets", "Toilets"}, {"facilities", "Facilities"}});
  location->setFields({{"OpeningHours", std::make_shared<HXLocationField>("text", "Hours", "08-16")},
                       {"empty", std::make_shared<HXLocationField>("text", "Empty", "")},
                       {"none", std::make_shared<HXLocationField>("text", "None", std::nullopt)}});
  const auto record = location->crLocation();

  EXPECT_EQ(record->locationId, denseId("room-1"));
  // Name and external id are there even when empty. Other fields appear under their key in lower
  // case, and those with an empty or missing value are left out.
  EXPECT_EQ(record->properties, (std::vector<CRCommon::TextProperty>{{"da", "name", "Mødelokale Ærø"},
                                                                     {"da", "externalid", ""},
                                                                     {"da", "openinghours", "08-16"}}));
  EXPECT_EQ(record->aliases, (std::vector<std::string>{"campus library", "a", "b"}));
  // The categories are ordered by their keys as written, where the capital T sorts before the
  // small f, and their numbers are those of the keys in lower case.
  EXPECT_EQ(record->groups, (std::vector<std::int32_t>{denseId("toilets"), denseId("facilities")}))
      << "in key order";
  EXPECT_EQ(record->typeId, denseId("MeetingRoom"));
  EXPECT_EQ(record->baseType, 1);
  // The core has no floor of its own in this record; the floor number is carried as the altitude.
  EXPECT_EQ(record->altitude, 2.0f);
  EXPECT_TRUE(record->isIndoor);
  EXPECT_EQ(record->sourceId, 0);

  auto bare = makeLocation("bare", "poi", std::nullopt, std::nullopt, std::nullopt);
  const auto bareRecord = bare->crLocation();
  EXPECT_EQ(bareRecord->aliases, std::vector<std::string>{""}) << "no aliases give one empty alias";
  EXPECT_EQ(bareRecord->typeId, -1);
  // A missing floor gives altitude 0, not an absent value.
  EXPECT_EQ(bareRecord->altitude, 0.0f);
  EXPECT_FALSE(bareRecord->isIndoor);
  EXPECT_TRUE(bareRecord->groups.empty());
}

TEST(CoreRecords, UseEnglishWithoutAContentLanguage) {
  corvella::testing::CurrentAPIKey key("english");
  EXPECT_EQ(makeLocation("l", "poi", std::nullopt, std::nullopt, 0)->crLocation()->properties.at(0).language,
            "en");
}

TEST(CoreRecords, MapEveryBaseTypeToTheCoresNumber) {
  corvella::testing::CurrentAPIKey key("base-types");
  struct Case {
    const char* text;
    std::int32_t core;
  };
  // The text is matched without regard to case. An area counts as a point of interest, and so does
  // a text that is no known type, such as "kiosk".
  for (const auto& c : {Case{"poi", 0}, Case{"area", 0}, Case{"Room", 1}, Case{"FLOOR", 3},
                        Case{"building", 4}, Case{"venue", 5}, Case{"kiosk", 0}}) {
    EXPECT_EQ(makeLocation("l", c.text, std::nullopt, std::nullopt, 0)->crLocation()->baseType, c.core)
        << c.text;
  }
}

TEST(CoreRecords, TakeTheBoxFromThePolygonAndThePositionFromThePoint) {
  corvella::testing::CurrentAPIKey key("geometry");
  auto withPolygon = makeLocation("l", "room", std::nullopt, std::nullopt, 0);
  withPolygon->hx_setPolygon(HXPolygonGeometry::initWithCoordinates(kRing));
  const auto geometry = withPolygon->crLocation()->geometry;
  // The position stays that of the location's point, even when a polygon supplies the box.
  EXPECT_EQ(geometry.position, (CRCommon::Coordinate{55.61, 12.51}));
  // The first corner is the north-east one and the second the south-west one, each with the
  // latitude first: 55.62, 12.52 and 55.60, 12.50 are the extremes of kRing.
  EXPECT_EQ(geometry.bounds, (CRCommon::CoordinateBounds{{55.62, 12.52}, {55.60, 12.50}}));
  EXPECT_GT(withPolygon->area(), 0.0);

  auto withMultiPolygon = makeLocation("m", "area", std::nullopt, std::nullopt, 0);
  withMultiPolygon->hx_setMultiPolygon(HXMultiPolygonGeometry::initWithDictionary(
      {{"type", "MultiPolygon"}, {"coordinates", json::array({kRing})}}));
  EXPECT_EQ(withMultiPolygon->crLocation()->geometry.bounds,
            (CRCommon::CoordinateBounds{{55.62, 12.52}, {55.60, 12.50}}));

  auto point = makeLocation("p", "poi", std::nullopt, std::nullopt, 0);
  // With no outline the box shrinks to the point itself, so both corners are equal and the area is
  // zero.
  EXPECT_EQ(point->crLocation()->geometry.bounds,
            (CRCommon::CoordinateBounds{{55.61, 12.51}, {55.61, 12.51}}));
  EXPECT_EQ(point->area(), 0.0);
}

TEST(CoreRecords, AreBuiltOnceAndAgainAfterBeingCleared) {
  corvella::testing::CurrentAPIKey key("cache");
  auto location = makeLocation("l", "poi", std::nullopt, std::nullopt, 0);
  location->setName(std::string("Before"));
  const auto first = location->crLocation();
  location->setName(std::string("After"));
  // A setter does not clear the record. Code that changes a location has to call
  // setCrLocation(nullptr) before the core can see the change.
  EXPECT_EQ(location->crLocation(), first) << "kept until cleared";
  location->setCrLocation(nullptr);
  const auto rebuilt = location->crLocation();
  EXPECT_NE(rebuilt, first);
  EXPECT_EQ(rebuilt->properties.at(0).value, "After");
}

TEST(CoreRecords, WithoutAnAPIKeyAreNotKeptAndRegisterNothing) {
  // No CurrentAPIKey is made in this test, so once the indexes are emptied there is none for the
  // location to use.
  HXLocationSourceIndex::clearAll();
  auto location = makeLocation("l", "poi", std::nullopt, std::nullopt, 0);
  const auto record = location->crLocation();
  // The first record is still held while the second is built, so the two cannot share an address
  // and different pointers do mean different records.
  EXPECT_NE(location->crLocation(), record);
  EXPECT_EQ(record->locationId, HXLocationSourceIndex::kNoIndexId);
  EXPECT_FALSE(location->parentLocation());
}

TEST(CoreRecords, ReadFromManyThreadsGiveOneRecordPerLocation) {
  corvella::testing::CurrentAPIKey key("threads");
  const auto building = readBuilding();
  std::vector<std::shared_ptr<HXLocation>> locations;
  // The rooms alternate between the floors 0 and 1, so both floor locations are needed as parents.
  for (int i = 0; i < 40; ++i)
    locations.push_back(makeLocation("room-" + std::to_string(i), "room", "NEX", "campus", i % 2));
  constexpr int kThreads = 4;
  // The outer lists get their full size before the threads start. A thread writes to its own
  // element alone, so the test itself needs no lock.
  std::vector<std::vector<std::shared_ptr<const CRCommon::Location>>> seen(kThreads);
  std::vector<std::vector<std::shared_ptr<HXLocation>>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // All threads ask for the building's locations at the same time, so they compete to make
      // them. Each one does so before it reads records, as the parents of the rooms are found
      // through these locations.
      made[t] = building->getLocationsForBuildingAndFloors();
      for (const auto& location : locations) {
        seen[t].push_back(location->crLocation());
        location->parentLocation();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 1; t < kThreads; ++t) {
    // Shared pointers compare by address, so equal lists mean the very same records and not just
    // equal content.
    EXPECT_EQ(seen[t], seen[0]) << "the first record stored is the one every reader gets";
    EXPECT_EQ(made[t], made[0]);
  }
}

TEST(BuildingLocations, AreMadeOnceWithTheBuildingsAndFloorsValues) {
  corvella::testing::CurrentAPIKey key("buildings");
  const auto building = readBuilding();
  const auto locations = building->getLocationsForBuildingAndFloors();
  EXPECT_EQ(building->getLocationsForBuildingAndFloors(), locations) << "the same list of the same objects";
  EXPECT_EQ(building->asLocationObject(), locations.at(0));
  EXPECT_EQ(building->hxLocationObjects(), locations);

  const auto& own = locations.at(0);
  EXPECT_EQ(own->locationId(), "b-nex");
  EXPECT_EQ(own->name(), "Nexus Hall");
  EXPECT_EQ(own->type(), "BUILDING");
  EXPECT_EQ(own->baseType(), HXLocationBaseTypeBuilding);
  // The building's alias is its administrative id, "NEX", in lower case. A floor's aliases,
  // further down, keep their case.
  EXPECT_EQ(own->aliases(), std::vector<std::string>{"nex"});
  EXPECT_EQ(own->externalId(), "EXT-NEX");
  EXPECT_FALSE(own->building());
  EXPECT_EQ(own->floor(), 0.0);
  EXPECT_EQ(own->categories(), (HXLocation::Categories{{"BUILDING", "BUILDING"}}));
  EXPECT_TRUE(own->hx_polygon());
  EXPECT_TRUE(own->fields().count("yearBuilt"));
  EXPECT_FALSE(own->fields().count("address")) << "no address, no field";

  const auto& top = locations.at(1);
  EXPECT_EQ(top->locationId(), "floor-1") << "highest floor first";
  EXPECT_EQ(top->name(), "Level 1");
  EXPECT_EQ(top->baseType(), HXLocationBaseTypeFloor);
  EXPECT_EQ(top->building(), "nex");
  EXPECT_EQ(top->floor(), 1.0);
  EXPECT_EQ(top->aliases(), std::vector<std::string>{"L1"});
  EXPECT_EQ(top->externalId(), "");
  EXPECT_EQ(top->categories(), (HXLocation::Categories{{"FLOOR", "FLOOR"}}));
  // A floor has no anchor in the test data and is placed at the building's anchor, latitude 55.61.
  EXPECT_DOUBLE_EQ(top->geometry()->lat(), 55.61);
  EXPECT_FALSE(top->hx_polygon());
  EXPECT_EQ(top->crLocation()->geometry.bounds, (CRCommon::CoordinateBounds{{55.61, 12.51}, {55.61, 12.51}}))
      << "a floor outlined by one polygon is the building's anchor point to the core";
  EXPECT_EQ(locations.at(2)->locationId(), "floor-0");

  // The building is entered under "cr_b_" and its administrative id in lower case, the floors
  // under that id, a hyphen and the floor number. The parent lookup of rooms depends on exactly
  // these forms.
  EXPECT_EQ(key.index().readableLocationIdMap(),
            (std::map<std::string, std::string>{
                {"cr_b_nex", "b-nex"}, {"nex-0", "floor-0"}, {"nex-1", "floor-1"}}));
}

TEST(BuildingLocations, GetAnAddressFieldOnlyWhenTheBuildingHasAnAddress) {
  corvella::testing::CurrentAPIKey key("addresses");
  const auto own = readBuilding("Møllevej 12")->asLocationObject();
  ASSERT_TRUE(own->fields().count("address"));
  const auto& field = *own->fields().at("address");
  EXPECT_EQ(field.type(), "text");
  EXPECT_EQ(field.text(), "address");
  EXPECT_EQ(field.value(), "Møllevej 12");
  EXPECT_TRUE(own->fields().count("yearBuilt"));
  // An empty address is treated like a missing one and gives no field.
  EXPECT_FALSE(readBuilding("")->asLocationObject()->fields().count("address"));
}

TEST(ImageLoadingOperations, AreCancelledWhenReplacedOrCleared) {
  HXLocation location;
  // The blocks do nothing and are not started here, because the test looks at the cancelled state
  // alone.
  auto first = platform::BlockOperation::make([](platform::BlockOperation&) {});
  auto second = platform::BlockOperation::make([](platform::BlockOperation&) {});
  location.setImageLoadingOperation(first);
  location.setImageLoadingOperation(second);
  EXPECT_TRUE(first->isCancelled());
  EXPECT_FALSE(second->isCancelled());
  location.setImageLoadingOperation(nullptr);
  // The test holds the operations through its own pointers, so it can still ask them after the
  // location has let go of them.
  EXPECT_TRUE(second->isCancelled());
  EXPECT_FALSE(location.imageLoadingOperation());
}

}  // namespace
