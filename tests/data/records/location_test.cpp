// The location record: reading features, active periods, fields and properties, floors
// and points, the icon address, copies and locations built from a source's update.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "Private/data/services/HXServices.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/records/HXLocation.h"
#include "Public/data/records/HXSolution.h"
#include "Public/data/records/HXVenue.h"
#include "core/records/location_records.h"
#include "tests/data/services/test_services.h"

using namespace corvella;

using corvella::platform::readJsonRecord;
using nlohmann::json;

namespace {

// Malformed text makes json::parse throw, so a typing slip in a test's literal shows up as an
// exception. A null result therefore means well-formed JSON that the location reader refused.
std::shared_ptr<HXLocation> readLocation(const char* text) { return HXLocation::fromJson(json::parse(text)); }

// One row of the period table. A bound of nullopt leaves that side open, and at is the moment
// asked about, on the same number scale as the bounds.
struct ActiveCase {
  std::optional<double> from, to;
  double at;
  bool active;
};

class ActivePeriods : public ::testing::TestWithParam<ActiveCase> {};

// Both comparisons are strict. With from at 1000 the location is inactive at 1000 and active at
// 1001; with to at 2000 it is active at 1999 and inactive at 2000.
TEST_P(ActivePeriods, ExcludeTheirBounds) {
  HXLocation location;
  location.setActiveFrom(GetParam().from);
  location.setActiveTo(GetParam().to);
  EXPECT_EQ(location.isActiveForDate(GetParam().at), GetParam().active);
}

// The rows take each bound alone just before and exactly at its value, then both together with a
// moment inside and one past the end. Without bounds a location is active even at time 0.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, ActivePeriods,
    ::testing::Values(ActiveCase{std::nullopt, std::nullopt, 0, true},
                      ActiveCase{1000, std::nullopt, 999, false}, ActiveCase{1000, std::nullopt, 1000, false},
                      ActiveCase{1000, std::nullopt, 1001, true}, ActiveCase{std::nullopt, 2000, 1999, true},
                      ActiveCase{std::nullopt, 2000, 2000, false}, ActiveCase{1000, 2000, 1500, true},
                      ActiveCase{1000, 2000, 2001, false}));

TEST(LocationReading, TakesThePolygonAnchorAndStatusAndGivesTheRuleTheTypesClusteringId) {
  // GeoJSON puts longitude first, so the anchor [12.505, 55.605] has latitude 55.605. The floor,
  // type and status sit under properties, while the id is at the top level.
  auto room = readLocation(R"({"id": "r1", "geometry": {"type": "Polygon",
      "coordinates": [[[12.50, 55.60], [12.51, 55.60], [12.51, 55.61], [12.50, 55.61], [12.50, 55.60]]]},
    "properties": {"name": "Lab", "type": "Laboratory", "floor": 2, "locationType": "Room", "status": 1,
      "anchor": {"type": "Point", "coordinates": [12.505, 55.605]},
      "displayRule": {"icon": "https://i/lab.png"}}})");
  ASSERT_TRUE(room);
  ASSERT_TRUE(room->hx_polygon());
  // The point comes from the anchor and not from the ring: the ring's corners have latitudes 55.60
  // and 55.61, none of them 55.605.
  EXPECT_DOUBLE_EQ(room->geometry()->lat(), 55.605);
  EXPECT_EQ(room->geometry()->zIndex(), 2);
  EXPECT_EQ(room->baseType(), HXLocationBaseTypeRoom);
  // Status 1 makes a location active without making it searchable, so the one number carries the
  // two answers separately.
  EXPECT_TRUE(room->hx_isActive());
  EXPECT_FALSE(room->hx_isSearchable());
  // The rule in the JSON names no clustering id. The reader fills it from the type, Laboratory,
  // and not from the locationType, Room.
  EXPECT_EQ(room->displayRule()->clusteringId(), "Laboratory");
  EXPECT_EQ(room->iconUrl(), "https://i/lab.png");
  // The box spans the polygon's ring, from 55.60 to 55.61 in latitude and 12.50 to 12.51 in
  // longitude. Taking one value from each opposite corner would expose swapped corners or swapped
  // axes.
  const auto bounds = room->getCoordinateBounds();
  ASSERT_TRUE(bounds);
  EXPECT_DOUBLE_EQ(bounds->southWest().latitude, 55.60);
  EXPECT_DOUBLE_EQ(bounds->northEast().longitude, 12.51);

  // Other geometry types give a location at (0, 0) with no polygon.
  auto multi = readLocation(R"({"id": "m", "geometry": {"type": "MultiPolygon", "coordinates": []}})");
  ASSERT_TRUE(multi);
  EXPECT_FALSE(multi->hx_polygon());
  EXPECT_TRUE(multi->geometry()->isZero());
  // The feature has no properties object at all, yet its name and venue read as empty texts. That
  // differs from a location built from an update, whose venue can be absent.
  EXPECT_EQ(multi->name(), "");
  EXPECT_EQ(multi->venue(), "");

  // A value of the wrong kind fails the feature, with the mapping's error.
  HXError error;
  // The aliases should be a list and are a text here. The geometry is a valid point, so the wrong
  // kind of value is the reason for the failure.
  EXPECT_FALSE(HXLocation::fromJson(
      json::parse(
          R"({"geometry": {"type": "Point", "coordinates": [1, 2]}, "properties": {"aliases": "x"}})"),
      &error));
  // The key path is written from the feature's root, which lets a caller find the offending value
  // in nested JSON.
  EXPECT_EQ(error.stringInfo("keyPath"), "properties.aliases");
}

TEST(LocationFields, AreFoundByExactKeyThenInAnyCase) {
  // Two keys differ only in case so that the order of the lookup shows. A search that ignored case
  // from the start could return 12 for "capacity"; trying the exact key first must give 8.
  HXLocation location;
  location.fields()["Capacity"] = std::make_shared<HXLocationField>("Capacity", "Capacity", "12");
  location.fields()["capacity"] = std::make_shared<HXLocationField>("capacity", "capacity", "8");
  location.fields()["Phone"] = std::make_shared<HXLocationField>("Phone", "Phone", "555");
  EXPECT_EQ(location.getFieldForKey(std::string("capacity"))->value(), "8");
  // No key is spelled PHONE, so this one is found by the second step, which ignores case.
  EXPECT_EQ(location.getFieldForKey(std::string("PHONE"))->value(), "555");
  EXPECT_FALSE(location.getFieldForKey(std::nullopt));
  EXPECT_FALSE(location.getFieldForKey(std::string("fax")));
}

TEST(LocationProperties, SkipEmptyTextsAndKeepNumbers) {
  HXLocation location;
  // An empty text counts as no property, so "name" and the never stored "missing" give the same
  // answer. The number 12 comes back as a number and is not turned into text.
  location.setProperties(json{{"name", ""}, {"seats", 12}});
  EXPECT_FALSE(location.getProperty("name"));
  EXPECT_FALSE(location.getProperty("missing"));
  auto seats = location.getProperty("seats");
  ASSERT_TRUE(seats);
  EXPECT_EQ(seats->propertyType(), "seats");
  EXPECT_EQ(seats->propertyValue(), 12);
}

TEST(LocationFloors, FollowIntoThePointAndTheProperties) {
  HXLocation location;
  // The properties start as an empty object, so the floor found in them below can have come only
  // from setFloor.
  location.setProperties(json::object());
  location.setFloor(3.0);
  EXPECT_EQ(location.geometry()->zIndex(), 3);
  EXPECT_EQ((*location.properties())["floor"], 3.0);

  // Floors below ground are negative and must keep their sign. The point then has three
  // coordinates: longitude, latitude and the floor as the third.
  auto poi = readLocation(
      R"({"geometry": {"type": "Point", "coordinates": [12.5, 55.6]}, "properties": {"floor": -1}})");
  EXPECT_EQ(poi->geometry()->zIndex(), -1);
  EXPECT_EQ(poi->getPoint()->coordinates().size(), 3u);
}

// A point's floor index is 32 bits; the floor is a number of any size.
TEST(LocationFloors, BeyondThePointsRangeAreClampedToItsEnds) {
  // The point's index is an std::int32_t, so its two ends are what an oversized floor must turn
  // into.
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  // Each row gives the floor as JSON text, the value the location keeps and the index the point
  // gets. The location keeps 3e9 unchanged while its point stops at 2147483647. Fractions are cut
  // towards zero: -2.7 gives -2, not -3, and 4.5 gives 4.
  const struct {
    const char* floor;
    double kept;
    std::int32_t index;
  } cases[] = {
      {"3000000000", 3e9, kMax},        {"-3e10", -3e10, kMin}, {"1e300", 1e300, kMax},
      {"2147483647", 2147483647, kMax}, {"-2.7", -2.7, -2},     {"4.5", 4.5, 4},
  };
  for (const auto& c : cases) {
    // The floor is pasted in as text so that the number takes the whole way through the JSON
    // parser, exponent forms such as -3e10 included.
    auto location = readLocation((std::string(R"({"geometry": {"type": "Point", "coordinates": [12.5, 55.6]},
        "properties": {"floor": )") +
                                  c.floor + "}}")
                                     .c_str());
    ASSERT_TRUE(location) << c.floor;
    EXPECT_EQ(location->floor(), c.kept) << c.floor;
    EXPECT_EQ(location->geometry()->zIndex(), c.index) << c.floor;
    // The point is fetched a second time to check that reading it has not shifted the index.
    EXPECT_EQ(location->geometry()->zIndex(), c.index) << c.floor << ": the aligned point stays as it is";
  }
}

TEST(LocationFloors, CanChangeWhileOtherThreadsReadThePoint) {
  auto location = readLocation(
      R"({"geometry": {"type": "Point", "coordinates": [12.5, 55.6]}, "properties": {"floor": 0}})");
  // This pointer is held across all the writes, which lets the last line check that setFloor
  // replaces the point and does not alter the one already given out.
  const auto before = location->geometry();
  std::thread writer([&] {
    // The floors run through 0, 1, 2, 3 over and over. The last i is 1999, and 1999 % 4 is 3,
    // which is the floor expected after the join.
    for (int i = 0; i < 2000; ++i) location->setFloor(i % 4);
  });
  // How the threads interleave is not fixed, so the loop checks only that each point read has one
  // of the floors 0 to 3. A torn or half-made point could fall outside that range.
  for (int i = 0; i < 2000; ++i) {
    const auto point = location->getPoint();
    EXPECT_GE(point->zIndex(), 0);
    EXPECT_LT(point->zIndex(), 4);
  }
  // The final floor is settled only once the writer has ended, so the join must come before the
  // check for 3.
  writer.join();
  EXPECT_EQ(location->geometry()->zIndex(), 3);
  EXPECT_EQ(before->zIndex(), 0);  // a point handed out earlier is never changed
}

TEST(LocationRareValues, AreReadWrittenAndCopiedLikeTheOthers) {
  // The sourceId and iconUrl sit at the top level and the rest under properties. Writing has to
  // put them back at those same paths, as the checks on the written JSON show.
  auto location = readLocation(R"({"geometry": {"type": "Point", "coordinates": [12.5, 55.6]}, "id": "r",
    "sourceId": 7, "iconUrl": "https://i/own.png",
    "properties": {"name": "R", "description": "D", "imageURL": "https://i/r.png", "activeFrom": 5,
      "activeTo": 9, "restrictions": ["staff"], "displayRule": {"label": "{{name}}"}}})");
  ASSERT_TRUE(location);
  EXPECT_EQ(location->descr(), "D");
  EXPECT_EQ(location->imageURL(), "https://i/r.png");
  EXPECT_EQ(location->sourceId(), 7);
  EXPECT_EQ(location->iIconUrl(), "https://i/own.png");
  EXPECT_EQ(location->activeFrom(), 5);
  EXPECT_EQ(location->activeTo(), 9);
  ASSERT_TRUE(location->restrictions());
  // Restrictions are kept as JSON values and not as strings, hence the comparison with a vector of
  // json.
  EXPECT_EQ(*location->restrictions(), std::vector<json>{"staff"});
  ASSERT_TRUE(location->displayRule());
  const json written = corvella::platform::writeJsonRecord(*location);
  EXPECT_EQ(written["properties"]["description"], "D");
  EXPECT_EQ(written["sourceId"], 7);
  EXPECT_EQ(written["properties"]["activeTo"], 9);

  // A location without any of them has none and writes none; storing none makes none.
  auto plain = readLocation(R"({"geometry": {"type": "Point", "coordinates": [1, 2]}, "properties": {}})");
  // Storing nullopt or a null marker must leave the location as if nothing had been stored: the
  // getters still give none, and the anchor still reads as (0, 0).
  plain->setDescr(std::nullopt);
  plain->setMarker(nullptr);
  EXPECT_FALSE(plain->descr());
  EXPECT_FALSE(plain->priority());
  EXPECT_EQ(plain->iconMapAnchor(), (std::pair{0.0, 0.0}));
  const json plainWritten = corvella::platform::writeJsonRecord(*plain);
  for (const char* key : {"sourceId", "iconUrl", "typeDisplayRule"})
    EXPECT_FALSE(plainWritten.contains(key)) << key;
  // Now real values are stored. The two that were set must be found, while the description stays
  // absent and does not turn into an empty text.
  plain->setPriority(2);
  plain->setLabelCacheKey("k");
  EXPECT_EQ(plain->priority(), 2);
  EXPECT_EQ(plain->labelCacheKey(), "k");
  EXPECT_FALSE(plain->descr());
}

// The rare values share one block made by the first store: two threads storing different
// values at once must both find theirs, and a thread reading meanwhile sees none or the block.
TEST(LocationRareValues, FirstStoresFromSeveralThreadsKeepEveryValue) {
  // The first store happens once in a location's life, so each round makes a fresh one. Many
  // rounds give the threads more chances to meet in that short moment.
  for (int round = 0; round < 200; ++round) {
    auto location = HXLocation::initWithPoint(HXPoint(1, 2), "L");
    std::atomic<int> ready{0};
    std::atomic<int> stored{0};
    auto startTogether = [&] {
      // Each of the three threads counts itself in and then waits until the count is 3. Without
      // this the first thread could finish its store before the second had even started, and the
      // two would never compete.
      ++ready;
      while (ready.load() < 3) std::this_thread::yield();
    };
    std::thread describer([&] {
      startTogether();
      location->setDescr("D");
      ++stored;
    });
    std::thread illustrator([&] {
      startTogether();
      location->setImageURL("https://i/l.png");
      ++stored;
    });
    startTogether();
    // Nobody stores an icon address, so the reader must find none at any time. Its loop runs until
    // both stores are counted, which makes it read before, during and after the making of the
    // block.
    bool sawIconAddress = false;
    while (stored.load() < 2) sawIconAddress = sawIconAddress || location->iIconUrl().has_value();
    describer.join();
    illustrator.join();
    EXPECT_FALSE(sawIconAddress);
    EXPECT_EQ(location->descr(), "D");
    EXPECT_EQ(location->imageURL(), "https://i/l.png");
  }
}

TEST(LocationIcons, ComeFromTheCurrentSolutionsTypeOfExactlyThatName) {
  const auto solution =
      readJsonRecord<HXSolution>(json::parse(R"({"id": "s", "name": "S", "defaultLanguage": "en",
      "availableLanguages": ["en"], "modules": [],
      "types": [{"name": "Cafe", "translatedName": "Café", "displayRule": {"icon": "https://i/cafe.png"}}]})"));
  // The lambdas hold the solution by shared pointer, so it lives as long as the service that
  // returns it.
  corvella::testing::ScopedServices services([solution](HXServices& services) {
    services.content.currentSolution = [solution] { return solution; };
  });
  HXLocation location;
  location.setType(std::string("Cafe"));
  EXPECT_EQ(location.iconUrl(), "https://i/cafe.png");
  // The type name must match exactly here: "cafe" does not find "Cafe". HXSolution's getTypeUrl,
  // by contrast, finds a type in any case.
  location.setType(std::string("cafe"));
  EXPECT_EQ(location.iconUrl(), std::nullopt);
  // The type still matches nothing at this point, so the address returned is the one stored on the
  // location itself.
  location.setIconUrl(std::string("https://i/own.png"));
  EXPECT_EQ(location.iconUrl(), "https://i/own.png");
}

TEST(LocationCopies, CarryTheirOwnTablesAndLeaveThePeriodAndBookingBehind) {
  auto original = readLocation(R"({"id": "a", "geometry": {"type": "Point", "coordinates": [12.5, 55.6]},
    "properties": {"name": "A", "bookable": true, "activeFrom": 5, "aliases": ["x"], "categories": {"c": "C"},
      "fields": {"f": {"type": "f", "value": "1"}}, "displayRule": {"label": "{{name}}"}, "status": 2}})");
  auto copy = original->copy();
  // The id, aliases and status are carried over. The booking flag and the start of the active
  // period are not, although the original has both.
  EXPECT_EQ(copy->locationId(), "a");
  EXPECT_EQ(copy->aliases(), original->aliases());
  EXPECT_EQ(copy->hx_geoDataStatus(), 2u);
  EXPECT_FALSE(copy->isBookable());
  EXPECT_FALSE(copy->activeFrom());
  // The copy must have a rule object of its own with equal contents, so the pointers differ while
  // the labels agree.
  EXPECT_NE(copy->displayRule(), original->displayRule());
  EXPECT_EQ(copy->displayRule()->label(), "{{name}}");
  // Fields are held by shared pointer. Copying just the table would leave both locations pointing
  // at one field, and this change would then show in the original as "2".
  copy->fields()["f"]->setValue(std::string("2"));
  EXPECT_EQ(original->fields().at("f")->value(), "1");
  copy->categories()["d"] = "D";
  EXPECT_EQ(original->categories().size(), 1u);
}

// A venue without an anchor gives a location without a point; nothing that copies or
// reads it may take a point for granted.
TEST(LocationCopies, OfALocationWithoutAPointHaveNone) {
  // An empty coordinates list satisfies the venue's required field but yields no anchor, which is
  // how a readable venue comes to have no point.
  auto venue = readJsonRecord<HXVenue>(json::parse(R"({"id": "v", "name": "CAMPUS", "tilesUrl": "t",
      "styles": [], "geometry": {"coordinates": []}})"));
  ASSERT_TRUE(venue);
  auto location = venue->getLocation();
  // This has to hold before the rest means anything: with a point present, the checks below would
  // not reach the case they are for.
  ASSERT_FALSE(location->geometry());
  auto copy = location->copy();
  EXPECT_EQ(copy->locationId(), "v");
  EXPECT_FALSE(copy->geometry());
  EXPECT_FALSE(HXLocation::initWithLocation(*location)->geometry());
  EXPECT_FALSE(location->getPoint());
  EXPECT_FALSE(location->getCoordinateBounds());

  // The update has a prototype and a new name but no position, so the new location has to take its
  // missing point from the prototype without reading through it.
  HXLocationUpdateContent update;
  update.prototypeLocation = location;
  update.name = "Renamed";
  auto updated = HXLocation::initWithLocationUpdate(update);
  EXPECT_EQ(updated->name(), "Renamed");
  EXPECT_FALSE(updated->geometry());
  EXPECT_FALSE(updated->venue()) << "no point, no venue found at it";
}

// The fixture replaces the venue lookup with one that gives the same answer for any point, so the
// tests decide what is found by changing found_.
class LocationUpdates : public ::testing::Test {
 protected:
  // The floor is left unset on purpose. A test that wants one must set both floor and
  // floorIsValid.
  static HXLocationUpdateContent at(double lat, double lng) {
    HXLocationUpdateContent update;
    update.position = {lat, lng};
    return update;
  }
  void SetUp() override {
    found_->venue = readJsonRecord<HXVenue>(json::parse(R"({"id": "v", "name": "CAMPUS", "tilesUrl": "t",
        "styles": [], "geometry": {"coordinates": []}})"));
    found_->building = std::make_shared<HXBuilding>();
    found_->building->setAdministrativeId(std::string("NEX"));
    // The lambda shares found_ and copies its contents at each call, so a test can still change
    // the answer after SetUp has run.
    corvella::testing::installServices([found = found_](HXServices& services) {
      services.content.venueAtPoint = [found](const HXPoint&) { return *found; };
    });
  }
  // The services are shared by the whole process. Without the reset, later tests would go on
  // finding this fixture's venue.
  void TearDown() override { HXServices::reset(); }

  static std::shared_ptr<HXLocationField> property(const char* key, const char* value) {
    return std::make_shared<HXLocationField>(key, key, value);
  }

  // What the venue provider finds at any point.
  std::shared_ptr<HXVenueAtPoint> found_ = std::make_shared<HXVenueAtPoint>();
};

TEST_F(LocationUpdates, WithoutPrototypeMakeAPointOfInterestOfTheSource) {
  HXLocationUpdateContent update;
  update.sourceId = 2;
  update.locationId = 5;
  update.position = {55.6, 12.5};
  update.floor = 1;
  update.floorIsValid = true;
  update.categories = std::vector<std::string>{"kiosk"};
  // The name is given twice to show two different rules: the location's name takes the first
  // value, while the field table keeps the last. A property with a meaning of its own, such as
  // imageUrl, is also kept as a field.
  update.properties = {property("name", "First"), property("name", "Second"), property("alias", "K"),
                       property("imageUrl", "https://i/k.png"), property("colour", "red")};
  auto location = HXLocation::initWithLocationUpdate(update);
  // The id is made from the source and the location within it: source 2 and location 5 give "2-5".
  EXPECT_EQ(location->locationId(), "2-5");
  EXPECT_EQ(location->locationBaseTypeString(), "poi");
  EXPECT_EQ(location->name(), "First");
  EXPECT_EQ(location->fields().at("name")->value(), "Second");
  EXPECT_EQ(location->aliases(), std::vector<std::string>{"K"});
  EXPECT_EQ(location->imageURL(), "https://i/k.png");
  EXPECT_TRUE(location->fields().count("imageUrl"));
  EXPECT_TRUE(location->fields().count("colour"));
  EXPECT_EQ(location->categories().at("kiosk"), "kiosk");
  EXPECT_EQ(location->geometry()->zIndex(), 1);
  // The venue found is named CAMPUS and is stored in lower case, while the building's
  // administrative id NEX keeps its case.
  EXPECT_EQ(location->venue(), "campus");
  EXPECT_EQ(location->building(), "NEX");
}

// An update whose floor was never set (HXLocationUpdateFloorInvalid) puts no floor into
// the point or the location; one whose floor is beyond 32 bits is clamped in the point.
TEST_F(LocationUpdates, AFloorNeverSetStaysOutOfThePoint) {
  auto unset = HXLocation::initWithLocationUpdate(at(55.6, 12.5));
  EXPECT_FALSE(unset->floor());
  // Two coordinates mean that the point holds no floor at all. Its index still reads as 0, so the
  // index alone cannot tell an unset floor from the ground floor.
  EXPECT_EQ(unset->geometry()->coordinates().size(), 2u);
  EXPECT_EQ(unset->geometry()->zIndex(), 0);

  auto huge = at(55.6, 12.5);
  huge.floor = std::numeric_limits<std::int64_t>::max() - 1;
  huge.floorIsValid = true;
  auto high = HXLocation::initWithLocationUpdate(huge);
  // The location keeps its floor as a double, which cannot hold this number exactly. The expected
  // value is therefore converted in the same way before comparing.
  EXPECT_EQ(high->floor(), static_cast<double>(huge.floor));
  EXPECT_EQ(high->geometry()->zIndex(), std::numeric_limits<std::int32_t>::max());

  // With a prototype on floor 2, a new position without a floor stays on floor 2.
  auto prototype = readLocation(R"({"id": "p", "geometry": {"type": "Point", "coordinates": [12.5, 55.6]},
      "properties": {"floor": 2}})");
  // The position differs from the prototype's in both axes, so the new point must combine the
  // update's latitude 55.7 with the prototype's floor 2.
  auto moved = at(55.7, 12.6);
  moved.prototypeLocation = prototype;
  auto location = HXLocation::initWithLocationUpdate(moved);
  EXPECT_EQ(location->floor(), 2.0);
  EXPECT_EQ(location->geometry()->lat(), 55.7);
  EXPECT_EQ(location->geometry()->zIndex(), 2);
}

TEST_F(LocationUpdates, WithPrototypeAndOnlyAFloorKeepTheRestAndAskForTheVenueAgain) {
  auto prototype = readLocation(R"({"id": "p", "geometry": {"type": "Point", "coordinates": [12.5, 55.6]},
      "properties": {"name": "Desk", "type": "Desk", "venue": "old", "building": "OLD", "aliases": ["d"]}})");
  const auto staleRecord = std::make_shared<CRCommon::Location>();
  // The record belongs to the prototype as it was. The new location is on another floor and must
  // not return this same pointer.
  prototype->setCrLocation(staleRecord);
  HXLocationUpdateContent update;
  update.prototypeLocation = prototype;
  update.floor = 4;
  update.floorIsValid = true;
  *found_ = {};
  // The lookup now finds neither a venue nor a building. The prototype's "old" and "OLD" must then
  // disappear, since keeping them would tie the location to a place that the new lookup did not
  // confirm.
  auto location = HXLocation::initWithLocationUpdate(update);
  EXPECT_EQ(location->name(), "Desk");
  EXPECT_EQ(location->type(), "Desk");
  EXPECT_EQ(location->aliases(), std::vector<std::string>{"d"});
  EXPECT_EQ(location->floor(), 4.0);
  EXPECT_NE(location->crLocation(), staleRecord);
  EXPECT_FALSE(location->venue());
  EXPECT_FALSE(location->building());
}

TEST(LocationsAtAPoint, CarryOnlyTheirNameAndPoint) {
  auto origin = HXLocation::initWithPoint(HXPoint(55.6, 12.5), "Origin");
  EXPECT_EQ(origin->name(), "Origin");
  EXPECT_DOUBLE_EQ(origin->geometry()->lat(), 55.6);
  // An absent id or floor is different from an empty text or floor 0, so these check that no value
  // was made up.
  EXPECT_FALSE(origin->locationId());
  EXPECT_FALSE(origin->floor());
  EXPECT_FALSE(origin->isIndoors());
}

}  // namespace
