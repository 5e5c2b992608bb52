/*
 * Tests polygon and multipolygon geometries built from GeoJSON fixtures or from positions written
 * in the tests: their area, containment of points and segments, nearest boundary point, conversion
 * to the core polygon and refusal of malformed input. JSON positions are longitude first, while
 * LocationCoordinate and the core coordinates are latitude first, so one corner is [0.001, 0] in
 * the first form and {0, 0.001} in the second. The tables of cases are run by loops that print the
 * case's name with a failure, so a failing row can be found.
 */
#include <gtest/gtest.h>

#include <regex>

#include "Public/data/geometry/HXGeometryContainmentMetadata.h"
#include "Public/data/geometry/HXGeometryHelper.h"
#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPoint.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "platform/mapkit/location_coordinate.h"
#include "tests/data/geometry/geometry_fixture.h"

using namespace corvella;

using corvella::platform::LocationCoordinate;
using nlohmann::json;

namespace {
// The 0.001 degree square at the equator ([longitude, latitude] positions).
const json kSquareCounterClockwise = json::parse("[[0, 0], [0.001, 0], [0.001, 0.001], [0, 0.001], [0, 0]]");
// The same five positions in exactly the opposite order, so reversing this ring must give the
// counter-clockwise one, position by position.
const json kSquareClockwise = json::parse("[[0, 0], [0, 0.001], [0.001, 0.001], [0.001, 0], [0, 0]]");
constexpr double kSquareArea = 12364;  // square metres: a side is about 111.195 m on the 6371009 m sphere

// Uses EXPECT_TRUE because gtest's ASSERT macros return without a value and so work only in void
// functions. On a failed load the null pointer still reaches the caller.
std::shared_ptr<HXPolygonGeometry> squareWithHole() {
  auto polygon =
      HXPolygonGeometry::initWithDictionary(loadGeometryFixture("equator_square_with_hole.geojson"));
  EXPECT_TRUE(polygon);
  return polygon;
}

// 1e-9 degrees is about 0.1 mm on the ground, enough for rounding but far below the 0.0001 degree
// steps of the cases.
void expectNear(const LocationCoordinate& got, const LocationCoordinate& expected, const std::string& what) {
  EXPECT_NEAR(got.latitude, expected.latitude, 1e-9) << what;
  EXPECT_NEAR(got.longitude, expected.longitude, 1e-9) << what;
}
}  // namespace

TEST(HXPolygonGeometry, AreaOnTheSphere) {
  auto ccw = HXPolygonGeometry::initWithCoordinates(json::array({kSquareCounterClockwise}));
  auto cw = HXPolygonGeometry::initWithCoordinates(json::array({kSquareClockwise}));
  ASSERT_TRUE(ccw && cw);
  // The area is positive for either winding, so the sign that a ring's direction gives to a signed
  // area must not show in the result.
  EXPECT_NEAR(ccw->area(), kSquareArea, 1);
  EXPECT_NEAR(cw->area(), kSquareArea, 1);
  // A hole of a quarter of the square.
  EXPECT_NEAR(squareWithHole()->area(), ccw->area() * 0.75, 1e-6);
  // A hole larger than the outer ring, and one outside it (subtracted all the same).
  const json big = json::parse("[[-1, -1], [1, -1], [1, 1], [-1, 1], [-1, -1]]");
  // The hole is 2 degrees wide, 2000 times the square's side and so about 4 million times its
  // area. The difference would be hugely negative, and the result must stop at exactly 0.
  EXPECT_EQ(HXPolygonGeometry::initWithCoordinates(json::array({kSquareCounterClockwise, big}))->area(), 0);
  // Half the square's side gives a quarter of its area, 3091 m2 at the equator and about 3079 m2
  // at 5 degrees north, which leaves roughly 9285 m2.
  const json away = json::parse("[[5, 5], [5.0005, 5], [5.0005, 5.0005], [5, 5.0005], [5, 5]]");
  // The hole at 5 degrees north is narrower by the cosine of its latitude.
  EXPECT_NEAR(HXPolygonGeometry::initWithCoordinates(json::array({kSquareCounterClockwise, away}))->area(),
              kSquareArea - kSquareArea / 4 * std::cos(5.00025 * 3.141592653589793 / 180), 2);
}

TEST(HXPolygonGeometry, ContainmentWithAndWithoutHoles) {
  auto polygon = squareWithHole();
  ASSERT_TRUE(polygon);
  // The return value and the two flags are separate answers. With holes ignored, a point in a hole
  // is contained and in a hole at once, and its closest coordinate is then on the outer ring
  // instead of being the point itself.
  struct Case {
    const char* what;
    LocationCoordinate point;
    bool ignoreHoles;
    bool answer, contained, inHole;
    LocationCoordinate closest;  // the point itself when contained outside holes
  };
  // The point in the hole at latitude 0.0006 shows what the flag changes: with holes counted the
  // nearest boundary is the hole's north edge at 0.00075, with holes ignored it is the outer north
  // edge at 0.001, since the hole's edges no longer take part.
  const Case cases[] = {
      {"inside, in no hole", {0.0001, 0.0005}, false, true, true, false, {0.0001, 0.0005}},
      {"inside, in no hole, holes ignored", {0.0001, 0.0005}, true, true, true, false, {0.0001, 0.0005}},
      {"on a vertex of the outer ring", {0.001, 0.001}, false, true, true, false, {0.001, 0.001}},
      {"in the hole", {0.0006, 0.0005}, false, false, false, true, {0.00075, 0.0005}},
      {"in the hole, holes ignored", {0.0006, 0.0005}, true, true, true, true, {0.001, 0.0005}},
      {"outside", {0.0015, 0.0005}, false, false, false, false, {0.001, 0.0005}},
      {"outside, holes ignored", {0.0015, 0.0005}, true, false, false, false, {0.001, 0.0005}},
  };
  for (const auto& c : cases) {
    HXGeometryContainmentMetadata result;
    EXPECT_EQ(polygon->containsCoordinate(c.point, c.ignoreHoles, &result), c.answer) << c.what;
    // The result argument is optional, and leaving it out must not change the answer.
    EXPECT_EQ(polygon->containsCoordinate(c.point, c.ignoreHoles), c.answer) << c.what;
    EXPECT_EQ(result.isContained(), c.contained) << c.what;
    EXPECT_EQ(result.isContainedInHole(), c.inHole) << c.what;
    expectNear(result.coordinate(), c.closest, c.what);
    // The distance has to belong to the reported coordinate, so it is recomputed from that
    // coordinate and not from the table's expected one.
    EXPECT_DOUBLE_EQ(result.distance(),
                     HXGeometryHelper::distanceFromCoordinate(c.point, result.coordinate()))
        << c.what;
  }
  EXPECT_TRUE(polygon->containsPoint(HXPoint(0.0001, 0.0005)));
  // Without the flag, holes count: this is the point of the case in the hole.
  EXPECT_FALSE(polygon->containsCoordinate({0.0006, 0.0005}));
}

TEST(HXPolygonGeometry, NearestPointSearchCoversTheClosingEdgeOfAnOpenRing) {
  // A ring made in code that does not repeat its first position: the west side is only
  // the implicit closing edge.
  const json open = json::parse("[[0, 0], [0.001, 0], [0.001, 0.001], [0, 0.001]]");
  auto polygon = HXPolygonGeometry::initWithCoordinates(json::array({open}));
  ASSERT_TRUE(polygon);
  HXGeometryContainmentMetadata result;
  // The point lies 0.0005 degrees west of the middle of the closing edge. If that edge were
  // skipped, the nearest boundary points would be the two west corners, about 78.7 m away.
  EXPECT_FALSE(polygon->containsCoordinate({0.0005, -0.0005}, false, &result));
  expectNear(result.coordinate(), {0.0005, 0}, "west of the open ring");
  // 0.0005 degrees is 55.66 m on a sphere of radius 6378137 m. On the 6371009 m sphere of the area
  // it would be about 55.60 m, outside the tolerance, so the two calculations use different radii.
  EXPECT_NEAR(result.distance(), 55.66, 0.01);
  // A segment that ends on that closing edge touches the wall.
  EXPECT_TRUE(polygon->containsCoordinate({0.0005, 0}));
  // A point on the boundary is contained, but a segment touching it is not, so segment containment
  // cannot be worked out from the two ends alone.
  EXPECT_FALSE(polygon->containsLineSegmentFromCoordinate({0.0005, 0.0005}, {0.0005, 0}));
}

TEST(HXPolygonGeometry, SegmentContainment) {
  // Rooms are picked by their position in the fixture, so reordering its features would pair the
  // cases with the wrong shapes.
  const json rooms = loadGeometryFixture("rooms.geojson");
  auto meeting = HXPolygonGeometry::initWithDictionary(rooms["features"][0]["geometry"]);
  auto office = HXPolygonGeometry::initWithDictionary(rooms["features"][1]["geometry"]);
  auto atrium = HXPolygonGeometry::initWithDictionary(rooms["features"][2]["geometry"]);
  ASSERT_TRUE(meeting && office && atrium);
  struct Case {
    const char* what;
    // A reference into the shared pointers above, which have to outlive the table.
    const HXPolygonGeometry& room;
    LocationCoordinate from, to;
    bool contained;
  };
  // The two pillar cases run between the same longitudes and differ only in latitude, 55.67006
  // against 55.67002, so the hole's edges alone decide between them.
  const Case cases[] = {
      {"inside a convex room", *meeting, {55.67001, 12.56001}, {55.67005, 12.56015}, true},
      {"ends on the wall", *meeting, {55.67003, 12.56008}, {55.67006, 12.56008}, false},
      {"ends on a corner", *meeting, {55.67003, 12.56008}, {55.67006, 12.56016}, false},
      {"one end outside", *meeting, {55.67003, 12.56008}, {55.67008, 12.56008}, false},
      {"across the notch of an L-shaped room", *office, {55.67008, 12.56025}, {55.67002, 12.56038}, false},
      {"along one arm of an L-shaped room", *office, {55.67002, 12.56022}, {55.67002, 12.56038}, true},
      {"across a pillar, both ends outside it", *atrium, {55.67006, 12.56052}, {55.67006, 12.56068}, false},
      {"past a pillar", *atrium, {55.67002, 12.56052}, {55.67002, 12.56068}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.room.containsLineSegmentFromCoordinate(c.from, c.to), c.contained) << c.what;
}

TEST(HXPolygonGeometry, CorePolygonHasItsOuterRingCounterClockwise) {
  // An open, clockwise ring of four positions. Its corners are all different in order, so a
  // reversal can be told from its first and last coordinates.
  const json hole =
      json::parse("[[0.00025, 0.00025], [0.00025, 0.00075], [0.00075, 0.00075], [0.00075, 0.00025]]");
  auto ccw = HXPolygonGeometry::initWithCoordinates(json::array({kSquareCounterClockwise, hole}));
  auto cw = HXPolygonGeometry::initWithCoordinates(json::array({kSquareClockwise, hole}));
  ASSERT_TRUE(ccw && cw);
  const CRCommon::Polygon& kept = ccw->crPolygon();
  ASSERT_EQ(kept.outerRing.coordinates.size(), 5u);
  // The second corner is compared because the first is (0, 0), which would look right even with
  // latitude and longitude swapped.
  EXPECT_EQ(kept.outerRing.coordinates[1],
            (CRCommon::Coordinate{0, 0.001}));  // latitude from the second value
  EXPECT_EQ(kept.innerRings.at(0).coordinates[1], (CRCommon::Coordinate{0.00075, 0.00025}));

  const CRCommon::Polygon& reversed = cw->crPolygon();
  EXPECT_EQ(reversed.outerRing.coordinates, kept.outerRing.coordinates);  // the clockwise square reversed
  ASSERT_EQ(reversed.innerRings.size(), 1u);
  // The hole is reversed together with the outer ring, whatever its own direction: clockwise
  // beside the counter-clockwise square, it becomes counter-clockwise here. The old last position
  // comes first and the old first comes last, so no closing position was added.
  EXPECT_EQ(reversed.innerRings[0].coordinates.front(), (CRCommon::Coordinate{0.00025, 0.00075}));
  EXPECT_EQ(reversed.innerRings[0].coordinates.back(), (CRCommon::Coordinate{0.00025, 0.00025}));
  EXPECT_EQ(&cw->crPolygon(), &reversed);  // built once and kept
}

TEST(HXPolygonGeometry, ReadingPathsBoxAndDescription) {
  auto polygon = squareWithHole();
  ASSERT_TRUE(polygon);
  EXPECT_EQ(polygon->type(), "Polygon");
  // The box is ordered west, south, east, north.
  EXPECT_EQ(polygon->bbox(), (std::vector<double>{0, 0, 0.001, 0.001}));
  EXPECT_EQ(polygon->path(), loadGeometryFixture("equator_square_with_hole.geojson")["coordinates"][0]);
  ASSERT_TRUE(polygon->holes());
  EXPECT_EQ(polygon->holes()->size(), 1u);
  // One path for the outer ring and one for the hole.
  ASSERT_EQ(polygon->gmspaths().size(), 2u);
  EXPECT_EQ(polygon->gmsPathForPath()->coordinateAtIndex(1), (LocationCoordinate{0, 0.001}));
  EXPECT_EQ(polygon->gmsPathsForHoles()->size(), 1u);
  // The address changes from run to run, hence a pattern. The 10 points are five for each ring,
  // closing positions included, and the area is 0.75 * 12364, about 9273 m2.
  EXPECT_TRUE(std::regex_match(
      polygon->debugDescription(),
      std::regex(
          R"(<HXPolygonGeometry 0x[0-9a-f]+: polygon with 1 holes \(10 points, area 927[0-9]\.[0-9]m2\)>)")))
      << polygon->debugDescription();

  // A "bbox" in the object is replaced; made in code the type stays unset.
  auto withBox = HXPolygonGeometry::initWithDictionary(
      json{{"type", "Polygon"}, {"coordinates", json::array({kSquareClockwise})}, {"bbox", {9, 9, 9, 9}}});
  ASSERT_TRUE(withBox);
  EXPECT_EQ(withBox->bbox(), (std::vector<double>{0, 0, 0.001, 0.001}));
  // Without holes both accessors return nothing instead of an empty list.
  EXPECT_FALSE(withBox->holes());
  EXPECT_FALSE(withBox->gmsPathsForHoles());
  EXPECT_NE(withBox->debugDescription().find("polygon with 0 holes (5 points"), std::string::npos);
  EXPECT_FALSE(HXPolygonGeometry::initWithCoordinates(json::array({kSquareClockwise}))->type());

  // Across the 180th meridian the box's west edge lies east of its east edge.
  auto across =
      HXPolygonGeometry::initWithCoordinates(json::parse("[[[179, -1], [-179, -1], [-179, 1], [179, 1]]]"));
  ASSERT_TRUE(across);
  // Plain minimum and maximum longitudes would give -179 to 179, a box 358 degrees wide that
  // covers nearly the whole globe instead of the 2 degree strip.
  EXPECT_EQ(across->bbox(), (std::vector<double>{179, -1, -179, 1}));
  EXPECT_TRUE(across->containsCoordinate({0, 180}));
  // Longitude 0 would be inside if the ring were read as running the long way round.
  EXPECT_FALSE(across->containsCoordinate({0, 0}));
}

TEST(HXPolygonGeometry, InputThatGivesNoPolygon) {
  struct Case {
    const char* what;
    json object;
  };
  // The coordinates [[1, 2]] lack one level of nesting: the ring is [1, 2], and its elements are
  // numbers where positions are needed.
  const Case cases[] = {
      {"type differs in letter case",
       {{"type", "polygon"}, {"coordinates", json::array({kSquareClockwise})}}},
      {"no type", {{"coordinates", json::array({kSquareClockwise})}}},
      {"no coordinates", {{"type", "Polygon"}}},
      {"coordinates not a list", {{"type", "Polygon"}, {"coordinates", "none"}}},
      {"ring not a list of positions", {{"type", "Polygon"}, {"coordinates", json::parse("[[1, 2]]")}}},
      {"position with one number", {{"type", "Polygon"}, {"coordinates", json::parse("[[[1], [2, 3]]]")}}},
      {"position with text", {{"type", "Polygon"}, {"coordinates", json::parse(R"([[["1", 2]]])")}}},
  };
  for (const auto& c : cases) {
    // A new error for each case, so that a domain left by an earlier failure cannot satisfy the
    // check.
    HXError error;
    EXPECT_FALSE(HXPolygonGeometry::initWithDictionary(c.object, &error)) << c.what;
    EXPECT_EQ(error.domain, corvella::platform::HXJSONMappingErrorDomain) << c.what;
  }
  // An empty list has no outer ring and gives no polygon, whereas a multipolygon with an empty
  // list is valid.
  EXPECT_FALSE(HXPolygonGeometry::initWithCoordinates(json::array()));
  // The mapping reads polygon fields through the same reader.
  EXPECT_FALSE(corvella::platform::readJsonRecord<HXPolygonGeometry>(cases[0].object));
  EXPECT_TRUE(corvella::platform::readJsonRecord<HXPolygonGeometry>(
      loadGeometryFixture("equator_square_with_hole.geojson")));
}

TEST(HXMultiPolygonGeometry, ContainmentPicksTheContainingOrNearestPolygon) {
  auto wings = HXMultiPolygonGeometry::initWithDictionary(loadGeometryFixture("two_wings.geojson"));
  ASSERT_TRUE(wings);
  ASSERT_EQ(wings->polygons().size(), 2u);
  EXPECT_EQ(wings->bbox(), (std::vector<double>{10, 50, 10.004, 50.001}));
  EXPECT_DOUBLE_EQ(wings->area(), wings->polygons()[0]->area() + wings->polygons()[1]->area());

  // There is no separate contained column, because for a multipolygon the flag must equal the
  // returned answer.
  struct Case {
    const char* what;
    LocationCoordinate point;
    bool ignoreHoles;
    bool answer, inHole;
    LocationCoordinate closest;
  };
  // The gap runs from longitude 10.001 to 10.003. At 10.0025 the second wing is 0.0005 degrees
  // away and the first 0.0015, while at 10.0013 the first is 0.0003 away and the second 0.0017, so
  // the nearest wing must win whatever its place in the list.
  const Case cases[] = {
      {"in the first wing", {50.0005, 10.0005}, false, true, false, {50.0005, 10.0005}},
      {"between the wings, nearer the second", {50.0005, 10.0025}, false, false, false, {50.0005, 10.003}},
      {"between the wings, nearer the first", {50.0005, 10.0013}, false, false, false, {50.0005, 10.001}},
      {"in the second wing's hole", {50.0005, 10.0034}, false, false, true, {50.0005, 10.0032}},
      {"in the second wing's hole, holes ignored", {50.0005, 10.0034}, true, true, true, {50.0005, 10.003}},
  };
  // The query fills in a result that already names its owner, and must leave that owner in place
  // while it compares the polygons.
  auto owner = std::make_shared<HXGeometryProperties>();
  for (const auto& c : cases) {
    HXGeometryContainmentMetadata result(owner);
    EXPECT_EQ(wings->containsCoordinate(c.point, c.ignoreHoles, &result), c.answer) << c.what;
    EXPECT_EQ(wings->containsCoordinate(c.point, c.ignoreHoles), c.answer) << c.what;
    EXPECT_EQ(result.isContained(), c.answer) << c.what;
    EXPECT_EQ(result.isContainedInHole(), c.inHole) << c.what;
    EXPECT_EQ(result.geoSpatialObject(), owner) << c.what;
    expectNear(result.coordinate(), c.closest, c.what);
  }
  EXPECT_TRUE(wings->containsLineSegmentFromCoordinate({50.0001, 10.0001}, {50.0009, 10.0009}));
  // The segment starts in the first wing and ends within the second's outline, but crosses the gap
  // that belongs to neither. One single polygon has to contain the whole segment.
  EXPECT_FALSE(wings->containsLineSegmentFromCoordinate({50.0005, 10.0005}, {50.0005, 10.0035}));
}

TEST(HXMultiPolygonGeometry, EmptyAndBadElements) {
  auto empty = HXMultiPolygonGeometry::initWithDictionary(
      json{{"type", "MultiPolygon"}, {"coordinates", json::array()}});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->polygons().empty());
  EXPECT_EQ(empty->area(), 0);
  // With no positions the box is inverted. West above east alone could mean a box across the 180th
  // meridian, but south above north cannot occur in a box that holds a position.
  EXPECT_EQ(empty->bbox(), (std::vector<double>{180, 90, -180, -90}));
  EXPECT_FALSE(empty->containsCoordinate({0, 0}));

  json bad = loadGeometryFixture("two_wings.geojson");
  // The fixture already holds two valid polygons, so the bad element gets index 2, which the key
  // path must name.
  bad["coordinates"].push_back("not a polygon");
  HXError error;
  EXPECT_FALSE(HXMultiPolygonGeometry::initWithDictionary(bad, &error));
  EXPECT_EQ(error.stringInfo("keyPath"), "coordinates.2");
  // The second position is too short, yet the key path ends at the ring, index 0 of polygon 2, and
  // does not name the position.
  bad["coordinates"][2] = json::parse("[[[1, 2], [3]]]");
  EXPECT_FALSE(HXMultiPolygonGeometry::initWithDictionary(bad, &error));
  EXPECT_EQ(error.stringInfo("keyPath"), "coordinates.2.0");
  // The type is compared with letter case, so a small p is enough to refuse it.
  EXPECT_FALSE(HXMultiPolygonGeometry::initWithDictionary(
      json{{"type", "Multipolygon"}, {"coordinates", json::array()}}));
  EXPECT_FALSE(
      HXMultiPolygonGeometry::initWithDictionary(loadGeometryFixture("equator_square_with_hole.geojson")));
}
