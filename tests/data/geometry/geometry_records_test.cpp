/*
 * Pins how the geometry records read JSON, print themselves, copy and fall back to defaults when
 * values are missing. Positions in JSON are longitude first, while constructors and texts are
 * latitude first, so many checks use different values for the two to expose a swap. Printed forms
 * that contain an object address are matched by regular expressions, the others literally.
 * Polygons come from the shared fixtures where their shape is of no interest. One test runs under
 * a different number locale, because the texts must not follow it.
 */
#include <gtest/gtest.h>

#include <regex>

#include "Public/data/geometry/HXGeometryContainmentMetadata.h"
#include "Public/data/geometry/HXGeometryProperties.h"
#include "Public/data/geometry/HXLatLng.h"
#include "Public/data/geometry/HXMapExtend.h"
#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPoint.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/geometry/HXVector.h"
#include "tests/data/geometry/geometry_fixture.h"
#include "tests/support/comma_decimal_locale.h"

using namespace corvella;

using corvella::platform::readJsonRecord;
using nlohmann::json;

// A missing value reads as 0 and not as an error: {12.5} is longitude 12.5 at latitude 0. z keeps
// the fraction while zIndex is rounded, with halves going away from zero, so -2.5 becomes -3.
TEST(HXPoint, ReadsLatitudeLongitudeAndFloorFromPositions) {
  struct Case {
    const char* what;
    json coordinates;
    double lat, lng, z;
    int zIndex;
  };
  const Case cases[] = {
      {"two values", {12.5, 55.6}, 55.6, 12.5, 0, 0},
      {"floor as third value", {12.5, 55.6, 2}, 55.6, 12.5, 2, 2},
      {"half floor rounds away from zero", {0, 0, 2.5}, 0, 0, 2.5, 3},
      {"negative half floor", {0, 0, -2.5}, 0, 0, -2.5, -3},
      {"rounds to nearest", {0, 0, 2.4}, 0, 0, 2.4, 2},
      {"one value", {12.5}, 0, 12.5, 0, 0},
      {"no values", json::array(), 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    HXPoint point;
    point.setCoordinates(c.coordinates);
    EXPECT_DOUBLE_EQ(point.lat(), c.lat) << c.what;
    EXPECT_DOUBLE_EQ(point.lng(), c.lng) << c.what;
    EXPECT_DOUBLE_EQ(point.z(), c.z) << c.what;
    EXPECT_EQ(point.zIndex(), c.zIndex) << c.what;
  }
  EXPECT_TRUE(HXPoint().isZero());
  // The zero test has no tolerance; even 1e-15 degrees makes a real position.
  EXPECT_FALSE(HXPoint(1e-15, 0).isZero());
}

// A point made without a floor keeps two coordinates, though its description still prints floor 0.
// Its box has no extent: west and east are equal, as are south and north.
TEST(HXPoint, MadeInCodeTextsAndFloorChanges) {
  HXPoint point(55.6, 12.5);
  EXPECT_EQ(point.type(), "Point");
  EXPECT_EQ(point.coordinates(), json({12.5, 55.6}));
  EXPECT_EQ(point.bbox(), (std::vector<double>{12.5, 55.6, 12.5, 55.6}));
  EXPECT_EQ(point.description(), "55.600000,12.500000,0");
  EXPECT_EQ(point.latLngString(), "55.600000,12.500000");
  EXPECT_EQ(HXPoint(1, 2, 3).coordinates(), json({2, 1, 3}));

  auto read = readJsonRecord<HXPoint>(json::parse(R"({"type": "Point", "coordinates": [12.5, 55.6, 2]})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->zIndex(), 2);
  read->setZValue(3);
  EXPECT_EQ(read->coordinates(), json({12.5, 55.6, 3}));
  // Setting the floor leaves exactly three values, so [1, 2, 3, 4] becomes [1, 2, 5] and the
  // fourth is dropped.
  HXPoint longer;
  longer.setCoordinates({1, 2, 3, 4});
  longer.setZValue(5);
  EXPECT_EQ(longer.coordinates(), json({1, 2, 5}));
  // With a longitude alone the floor is not stored, since appending it would put it in the
  // latitude's place.
  HXPoint shortPoint;
  shortPoint.setCoordinates({12.5});
  shortPoint.setZValue(3);
  EXPECT_EQ(shortPoint.coordinates(), json({12.5}));

  EXPECT_FALSE(readJsonRecord<HXPoint>(json{{"type", "Point"}}));  // coordinates are required
}

TEST(HXPoint, HaversineDistanceAndParsing) {
  // One degree of latitude on the 6371000 m sphere.
  EXPECT_NEAR(HXPoint(55, 12).distanceTo(HXPoint(56, 12)), 111195, 1);
  EXPECT_EQ(HXPoint(55, 12).distanceTo(HXPoint(55, 12)), 0);
  EXPECT_DOUBLE_EQ(HXPoint::getRad(180), 3.141592653589793);

  // Text is latitude, longitude, floor, the reverse of the first two JSON values.
  auto parsed = HXPoint::parse("55,12,3");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->getCoordinate(), (corvella::platform::LocationCoordinate{55, 12}));
  EXPECT_EQ(parsed->zIndex(), 3);
  auto decimals = HXPoint::parse("55.67,12.56");
  ASSERT_TRUE(decimals);
  EXPECT_DOUBLE_EQ(decimals->lat(), 55.67);
  // Without a third part no floor is made up, so the position keeps two values.
  EXPECT_EQ(decimals->coordinates().size(), 2u);
  EXPECT_FALSE(HXPoint::parse("55"));
}

// A part that yields no usable number becomes 0 and does not make the whole text fail; "," is
// therefore the point 0, 0. What makes parsing fail is a missing part, as with "55" above.
TEST(HXPoint, ParsingReadsTheLeadingNumberOfEachPart) {
  const struct {
    const char* text;
    double lat;
    double lng;
  } cases[] = {
      {" 55.5x,12", 55.5, 12},  // what follows the number is ignored
      {"abc,12", 0, 12},        // no leading number
      {"-7.25e1,+3.", -72.5, 3},
      {"1e400,1", 0, 1},  // beyond a double
      {"2e,.5", 2, 0.5},  // an exponent without digits is not part of the number
      {",", 0, 0},
  };
  for (const auto& c : cases) {
    auto point = HXPoint::parse(c.text);
    ASSERT_TRUE(point) << c.text;
    EXPECT_EQ(point->lat(), c.lat) << c.text;
    EXPECT_EQ(point->lng(), c.lng) << c.text;
  }
}

// An application that chose a locale with a decimal comma (setlocale(LC_ALL, "") for a
// Danish user) changes none of the number texts: routing puts them into request URLs.
TEST(HXGeometry, NumberTextsAreTheSameInEveryLocale) {
  // With a decimal comma 55.6,12.5 would print as 55,600000,12,500000, and its first two parts
  // would read back as latitude 55 and longitude 600000.
  corvella::testing::CommaDecimalLocale comma;
  // The locale may not be available on the machine, and without it the checks would pass without
  // testing anything.
  if (!comma.active()) GTEST_SKIP() << comma.unavailableReason();
  HXPoint point(55.6, 12.5, 3);
  EXPECT_EQ(point.latLngString(), "55.600000,12.500000");
  EXPECT_EQ(point.description(), "55.600000,12.500000,3");
  auto parsed = HXPoint::parse("55.6,12.5,3");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->lat(), 55.6);
  EXPECT_EQ(parsed->lng(), 12.5);
  EXPECT_EQ(parsed->zIndex(), 3);
  auto polygon = HXPolygonGeometry::initWithDictionary(
      json{{"type", "Polygon"}, {"coordinates", {{{0, 0}, {0.001, 0}, {0.001, 0.001}, {0, 0.001}, {0, 0}}}}});
  ASSERT_TRUE(polygon);
  // The area must show a point and one decimal; a comma there would not match.
  EXPECT_TRUE(std::regex_search(polygon->debugDescription(), std::regex(R"(area [0-9]+\.[0-9]m2)")))
      << polygon->debugDescription();
}

// copy() gives a plain HXGeometry with the same coordinates and type, so a copied polygon no
// longer offers the polygon's own methods. typeid is compared because a cast to the base class
// would also succeed for a real polygon.
TEST(HXGeometry, CopiesArePlainRecordsExceptPoints) {
  auto polygon =
      HXPolygonGeometry::initWithDictionary(loadGeometryFixture("equator_square_with_hole.geojson"));
  ASSERT_TRUE(polygon);
  auto copy = polygon->copy();
  EXPECT_EQ(typeid(*copy), typeid(HXGeometry));
  EXPECT_EQ(copy->coordinates(), polygon->coordinates());
  EXPECT_EQ(copy->type(), "Polygon");

  // Type and box that were not set stay unset in the copy and do not turn into empty values.
  HXGeometry bare;
  bare.setCoordinates(json::array());
  EXPECT_FALSE(bare.copy()->type().has_value());
  EXPECT_FALSE(bare.copy()->bbox().has_value());

  auto pointCopy = HXPoint(1, 2).copy();
  ASSERT_TRUE(std::dynamic_pointer_cast<HXPoint>(pointCopy));
  // A copied point stays an HXPoint but does not carry the type over, so code that writes or
  // compares the type cannot rely on it.
  EXPECT_FALSE(pointCopy->type().has_value());
  EXPECT_EQ(pointCopy->coordinates(), json({2, 1}));
}

TEST(HXMapExtend, EdgesFromBoundsAndZero) {
  EXPECT_TRUE(HXMapExtend().isZero());
  EXPECT_TRUE(HXMapExtend(corvella::platform::MapCoordinateBounds({0, 0}, {0, 0})).isZero());
  // The bounds take the north-east corner first, then the south-west.
  const HXMapExtend extend(corvella::platform::MapCoordinateBounds({55.6, 12.6}, {55.5, 12.5}));
  EXPECT_EQ(extend.north(), 55.6);
  EXPECT_EQ(extend.east(), 12.6);
  EXPECT_EQ(extend.south(), 55.5);
  EXPECT_EQ(extend.west(), 12.5);
  EXPECT_FALSE(extend.isZero());
  EXPECT_TRUE(
      std::regex_match(extend.debugDescription(),
                       std::regex(R"(<HXMapExtend 0x[0-9a-f]+: n=55\.6, s=55\.5, e=12\.6, w=12\.5>)")))
      << extend.debugDescription();
}

namespace {
// Gives the containment metadata below a record with a known name to print.
struct NamedRecord : HXGeometryProperties {
  std::optional<std::string> hx_name() const override { return "Room 1"; }
};
}  // namespace

// Bit 1 means active and bit 2 searchable, but searchable also needs active: status 2 alone
// answers false to both. A record whose status was not set behaves like 3.
TEST(HXGeometryProperties, GeoDataStatus) {
  struct Case {
    const char* what;
    std::optional<std::uint64_t> status;
    bool active, searchable;
  };
  const Case cases[] = {
      {"never set", std::nullopt, true, true},
      {"searchable only", 2, false, false},
      {"active only", 1, true, false},
      {"neither", 0, false, false},
  };
  for (const auto& c : cases) {
    HXGeometryProperties record;
    // The first row skips the setter, so it tests the default and not a stored value.
    if (c.status) record.hx_setGeoDataStatus(*c.status);
    EXPECT_EQ(record.hx_isActive(), c.active) << c.what;
    EXPECT_EQ(record.hx_isSearchable(), c.searchable) << c.what;
  }

  struct Update {
    const char* json;
    std::uint64_t expected;  // starting from 3
  };
  // The status inside "properties" wins over the one beside it, which is used when the inner one
  // is absent. An inner value of the wrong type still blocks that fallback, so the record keeps
  // its 3. A whole number written as 2.0 is accepted.
  const Update updates[] = {
      {R"({"properties": {"status": 1}, "status": 3})", 1},
      {R"({"status": 2})", 2},
      {R"({"properties": {}, "status": 0})", 0},
      {R"({"properties": {"status": "1"}, "status": 0})", 3},  // text is not taken, no fallback
      {R"({"status": "1"})", 3},
      {R"({"properties": {"status": 2.0}})", 2},
      {R"({})", 3},
  };
  for (const auto& u : updates) {
    HXGeometryProperties record;
    record.hx_updateGeoDataStatusFromDict(json::parse(u.json));
    EXPECT_EQ(record.hx_geoDataStatus(), u.expected) << u.json;
  }
}

TEST(HXGeometryProperties, EffectiveGeometryPrefersTheMultipolygon) {
  HXGeometryProperties record;
  EXPECT_FALSE(record.hx_effectiveGeometry());
  auto polygon =
      HXPolygonGeometry::initWithDictionary(loadGeometryFixture("equator_square_with_hole.geojson"));
  auto multi = HXMultiPolygonGeometry::initWithDictionary(loadGeometryFixture("two_wings.geojson"));
  ASSERT_TRUE(polygon && multi);
  record.hx_setPolygon(polygon);
  // Comparing addresses shows that the record hands out the very polygon it was given.
  EXPECT_EQ(record.hx_effectiveGeometry().get(), static_cast<HXGeometryQueryProtocol*>(polygon.get()));
  record.hx_setMultiPolygon(multi);
  EXPECT_EQ(record.hx_effectiveGeometry().get(), static_cast<HXGeometryQueryProtocol*>(multi.get()));

  // Copying the record shares its geometry: both hold the same multipolygon object.
  HXGeometryProperties copy = record;
  EXPECT_EQ(copy.hx_multiPolygon(), multi);
}

// Until something is measured the distance is the largest double, so any real distance is smaller,
// and the coordinate has latitude -180, which no place on Earth has.
TEST(HXGeometryContainmentMetadata, StartsUnmeasuredAndDescribesItself) {
  auto metadata = HXGeometryContainmentMetadata::newWithGeoSpatialObject(std::make_shared<NamedRecord>());
  EXPECT_FALSE(metadata->isContained());
  EXPECT_FALSE(metadata->isContainedInHole());
  EXPECT_EQ(metadata->distance(), std::numeric_limits<double>::max());
  EXPECT_EQ(metadata->coordinate(), (corvella::platform::LocationCoordinate{-180, -180}));
  EXPECT_TRUE(std::regex_match(
      metadata->debugDescription(),
      std::regex(R"(<HXGeometryContainmentMetadata 0x[0-9a-f]+: Room 1, Not contained, .*m, -180:-180>)")))
      << metadata->debugDescription();
  metadata->setIsContainedInHole(true);
  metadata->setDistance(2.5);
  metadata->setCoordinate({1, 2});
  EXPECT_NE(metadata->debugDescription().find(": Room 1, Contained in hole, 2.5m, 1:2>"), std::string::npos);
  // The hole flag is still set from above, so this also shows that plain containment takes
  // precedence in the text.
  metadata->setIsContained(true);
  EXPECT_NE(metadata->debugDescription().find(", Contained, "), std::string::npos);
}

TEST(HXVectorAndLatLng, ReadFromJson) {
  auto vector = readJsonRecord<HXVector>(json::parse(R"({"coordinates": [3, 4]})"));
  ASSERT_TRUE(vector);
  EXPECT_EQ(vector->x(), 3);
  EXPECT_EQ(vector->y(), 4);
  // A vector with one value reads its missing y as 0, like a point with a missing latitude.
  vector->setCoordinates({3});
  EXPECT_EQ(vector->y(), 0);

  auto bounds = readJsonRecord<HXLatLngBounds>(
      json::parse(R"({"southWest": {"lat": 55.6, "lng": 12.5}, "northEast": {"lat": 55.7, "lng": 12.6}})"));
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->northEast->lng, 12.6);
  // One corner without a longitude refuses the whole bounds; no half-read record comes back.
  EXPECT_FALSE(readJsonRecord<HXLatLngBounds>(
      json::parse(R"({"southWest": {"lat": 55.6}, "northEast": {"lat": 1, "lng": 2}})")));
}
