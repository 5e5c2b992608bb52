/*
 * Checks the geometry helper's calculations against small cases that can be worked out by hand,
 * mostly as tables whose rows name themselves on failure. Coordinates are written latitude first,
 * while GeoJSON rings are longitude first, so the two orders meet in the containment cases. Some
 * calculations treat degrees as plane units and others follow the sphere or the Mercator map,
 * which is why exact and approximate comparisons are mixed. The tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include "Public/data/geometry/HXGeometryHelper.h"
#include "Public/data/geometry/HXGeometryProperties.h"
#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPoint.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "tests/data/geometry/geometry_fixture.h"

using namespace corvella;

using corvella::platform::LocationCoordinate;
using corvella::platform::MapPoint;
using nlohmann::json;

// Degrees are treated as plane units here, so the results are in degrees and not metres. Beyond an
// end the distance is measured to that end: {0, 5} against a segment ending at {0, 2} gives 3,
// squared 9.
TEST(HXGeometryHelper, PlanarDistanceToASegment) {
  struct Case {
    LocationCoordinate p, v, w;
    double squared;
  };
  const Case cases[] = {
      {{1, 1}, {0, 0}, {0, 2}, 1},   // nearest point inside the segment
      {{1, 1}, {0, 0}, {0, 0}, 2},   // a segment of zero length
      {{-1, 0}, {0, 0}, {0, 2}, 1},  // before v
      {{0, 5}, {0, 0}, {0, 2}, 9},   // past w
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(HXGeometryHelper::coordinateToLineDistanceSquared(c.p, c.v, c.w), c.squared);
    EXPECT_DOUBLE_EQ(HXGeometryHelper::coordinateToLineDistance(c.p, c.v, c.w), std::sqrt(c.squared));
  }
}

// The projection is held to the segment. {0, 3} falls at 1.5 times the length from u to v, so the
// answer is v. Equal ends have no direction to project on and give that one point.
TEST(HXGeometryHelper, ClosestCoordinateOnASegment) {
  struct Case {
    const char* what;
    LocationCoordinate p, u, v, expected;
  };
  const Case cases[] = {
      {"projection before u", {-1, 0}, {0, 0}, {0, 2}, {0, 0}},
      {"projection past v", {0, 3}, {0, 0}, {0, 2}, {0, 2}},
      {"equal ends", {5, 5}, {1, 1}, {1, 1}, {1, 1}},
      {"along a meridian", {1, 1}, {0, 0}, {2, 0}, {1, 0}},
      {"along the equator", {1, 1}, {0, 0}, {0, 2}, {0, 1}},
  };
  for (const auto& c : cases) {
    const LocationCoordinate got = HXGeometryHelper::closestCoordinateOnLineSegment(c.p, c.u, c.v);
    EXPECT_NEAR(got.latitude, c.expected.latitude, 1e-6) << c.what;
    EXPECT_NEAR(got.longitude, c.expected.longitude, 1e-6) << c.what;
  }
}

// Bearings are signed degrees from north, east positive and west negative. Due east on the same
// parallel is not 90: the great circle starts out slightly towards the pole, by about half the
// longitude difference times sin(55), so 90 - 0.5 * 0.8192 = 89.5904.
TEST(HXGeometryHelper, BearingsAndEquality) {
  struct Case {
    LocationCoordinate to;
    double bearing;
  };
  const Case cases[] = {
      {{56, 12}, 0},
      {{55, 13}, 89.5904},
      {{54, 12}, 180},
      {{55, 11}, -89.5904},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(HXGeometryHelper::angleFromCoordinate({55, 12}, c.to), c.bearing, 1e-4);

  // This overload is an equality test without tolerance: a billionth of a degree already makes two
  // coordinates different.
  EXPECT_TRUE(HXGeometryHelper::coordinate({55, 12}, {55, 12}));
  EXPECT_FALSE(HXGeometryHelper::coordinate({55.0, 12.0}, {55.0, 12.000000001}));
  EXPECT_DOUBLE_EQ(HXGeometryHelper::distanceFromCoordinate({0, 0}, {1, 0}),
                   corvella::platform::locationDistance({0, 0}, {1, 0}));
}

// A point is inside when a ray from it crosses the rings an odd number of times. From {2, 2} an
// eastward ray meets the hole's wall at longitude 3 and the outer wall at 4, two crossings, so it
// is outside; from {0.5, 2} it meets just the outer wall.
TEST(HXGeometryHelper, EvenOddContainmentOverGeoJsonRings) {
  const json closed = json::parse("[[[0, 0], [2, 0], [2, 2], [0, 2], [0, 0]]]");
  const json open = json::parse("[[[0, 0], [2, 0], [2, 2], [0, 2]]]");
  const json withHole =
      json::parse("[[[0, 0], [4, 0], [4, 4], [0, 4], [0, 0]], [[1, 1], [3, 1], [3, 3], [1, 3], [1, 1]]]");
  // A ring across the 180th meridian: -179 is read as 181.
  const json acrossMeridian = json::parse("[[[179, -1], [-179, -1], [-179, 1], [179, 1], [179, -1]]]");
  struct Case {
    const char* what;
    const json& rings;
    LocationCoordinate p;
    bool inside;
  };
  const Case cases[] = {
      {"inside a closed square", closed, {1, 1}, true},
      {"inside an open square", open, {1, 1}, true},
      {"outside a square", closed, {1, 3}, false},
      {"level with a vertex, inside", closed, {0, 1}, true},
      {"level with a vertex, outside", closed, {2, 3}, false},
      {"in the hole", withHole, {2, 2}, false},
      {"between hole and outer ring", withHole, {0.5, 2}, true},
      {"across the meridian, east half", acrossMeridian, {0, 179.5}, true},
      {"across the meridian, west half", acrossMeridian, {0, -179.5}, true},
      {"across the meridian, outside", acrossMeridian, {0, 178}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HXGeometryHelper::boundsContainsCoordinate(c.rings, c.p), c.inside) << c.what;
  // No rings, or a value that is no array at all, contains nothing and must not throw.
  EXPECT_FALSE(HXGeometryHelper::boundsContainsCoordinate(json::array(), {0, 0}));
  EXPECT_FALSE(HXGeometryHelper::boundsContainsCoordinate(json("text"), {0, 0}));
}

// The arguments are the ray's origin and the segment's two ends; the ray runs east along the
// origin's latitude. A vertex shared by two edges must count once here, since counting it twice or
// not at all would flip the odd-even answer.
TEST(HXGeometryHelper, RayThroughAVertexPassesJustNorthOfIt) {
  // Both edges meeting at (1, 1) are judged as if the ray passed north of the vertex:
  // the lower edge is not crossed, the upper one is.
  EXPECT_FALSE(HXGeometryHelper::rayCrossesSegmentWithRayOrigin({1, 0}, {0, 2}, {1, 1}));
  EXPECT_TRUE(HXGeometryHelper::rayCrossesSegmentWithRayOrigin({1, 0}, {1, 1}, {2, 2}));
  // Latitude 5 lies outside the segment's range of 0 to 2, so the ray passes it by.
  EXPECT_FALSE(
      HXGeometryHelper::rayCrossesSegmentWithRayOrigin({5, 0}, {0, 1}, {2, 1}));  // beside the segment
  EXPECT_FALSE(HXGeometryHelper::rayCrossesSegmentWithRayOrigin({1, 3}, {0, 1}, {2, 1}));  // east of it
}

// With two reference points the distance is to the segment between them: c is 0.1 away, b 1 and a
// 2. On an endless line a would be at distance 0 and come first. With one reference point it is
// the distance to that point.
TEST(HXGeometryHelper, OrdersPointsByDistance) {
  auto a = std::make_shared<HXPoint>(0, 3);
  auto b = std::make_shared<HXPoint>(1, 0.5);
  auto c = std::make_shared<HXPoint>(0.1, 1);
  const std::vector<std::shared_ptr<HXPoint>> points{a, b, c};
  EXPECT_EQ(HXGeometryHelper::orderPoints(points, HXPoint(0, 0), HXPoint(0, 1)),
            (std::vector<std::shared_ptr<HXPoint>>{c, b, a}));
  EXPECT_EQ(HXGeometryHelper::orderPoints(points, HXPoint(0, 3.1)),
            (std::vector<std::shared_ptr<HXPoint>>{a, c, b}));
  EXPECT_TRUE(HXGeometryHelper::orderPoints({}, HXPoint(0, 0)).empty());
}

// The world is 256 pixels wide at zoom 0 and doubles with each level, with y growing southwards.
// Results are whole pixels: at the north pole the held sine gives about 128 - 201.75 = -73.75,
// hence -74.
TEST(HXGeometryHelper, WebMercatorPixels) {
  struct Case {
    LocationCoordinate coordinate;
    double zoom;
    MapPoint pixel;
  };
  const Case cases[] = {
      {{0, 0}, 0, {128, 128}},   {{0, 180}, 1, {512, 256}}, {{0, -180}, 1, {0, 256}},
      {{90, 0}, 0, {128, -74}},  // the sine is held at 0.9999 instead of reaching infinity
      {{-90, 0}, 0, {128, 330}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HXGeometryHelper::fromCoordinatesToPixel(c.coordinate, c.zoom), c.pixel);
  const HXPixelProjection projection = HXGeometryHelper::mapAPIProjection(1);
  EXPECT_DOUBLE_EQ(projection.xPixelsToDegreesRatio, 512.0 / 360);
  EXPECT_DOUBLE_EQ(projection.yPixelsToRadiansRatio, 512 / (2 * 3.141592653589793));
  EXPECT_EQ(projection.pixelGlobeCenter, (MapPoint{256, 256}));
}

// The middle point of a quadratic curve pulls on it without lying on it. At 0.5 the weights are
// 1/4, 1/2 and 1/4, so a control point at y = 2 lifts the curve to y = 1.
TEST(HXGeometryHelper, InterpolationAndQuadraticCurves) {
  EXPECT_EQ(HXGeometryHelper::interpolate({0, 0}, {2, 4}, 0.25f), (MapPoint{0.5, 1}));
  EXPECT_EQ(HXGeometryHelper::pointInQuadCurve({0, 0}, {1, 2}, {2, 0}, 0.5f), (MapPoint{1, 1}));
  EXPECT_EQ(HXGeometryHelper::pointInQuadCurve({0, 0}, {1, 2}, {2, 0}, 0.0f), (MapPoint{0, 0}));
  const LocationCoordinate onEquator =
      HXGeometryHelper::coordinateInQuadCurve({0, 0}, {0, 10}, {0, 20}, 0.5f);
  EXPECT_NEAR(onEquator.latitude, 0, 1e-9);
  EXPECT_NEAR(onEquator.longitude, 10, 1e-9);
  // At 1 the control point has no weight left, so its latitude of 5 does not matter.
  const LocationCoordinate end = HXGeometryHelper::coordinateInQuadCurve({0, 0}, {5, 10}, {0, 20}, 1.0f);
  EXPECT_NEAR(end.longitude, 20, 1e-9);
}

// Touching at an end counts as meeting, but parallel segments do not meet even when they overlap,
// as they have no single point to report. In the last row the lines cross at {2, 2}, beyond the
// end of both segments.
TEST(HXGeometryHelper, SegmentIntersection) {
  struct Case {
    const char* what;
    LocationCoordinate p1, p2, p3, p4;
    bool meet;
    LocationCoordinate at;
  };
  const Case cases[] = {
      {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}},
      {"sharing an end", {0, 0}, {1, 1}, {1, 1}, {2, 0}, true, {1, 1}},
      {"one ending on the other", {0, 0}, {2, 0}, {1, 0}, {1, 5}, true, {1, 0}},
      {"parallel and overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, {}},
      {"apart", {0, 0}, {1, 0}, {0, 1}, {1, 2}, false, {}},
      {"would cross if longer", {0, 0}, {1, 1}, {0, 4}, {1.5, 2.5}, false, {}},
  };
  for (const auto& c : cases) {
    // A start value that no row expects, so an output left unwritten shows up where the segments
    // meet.
    LocationCoordinate at{-1, -1};
    EXPECT_EQ(HXGeometryHelper::intersectionOfLineFrom(c.p1, c.p2, c.p3, c.p4, &at), c.meet) << c.what;
    // The output pointer may be left out, and the answer stays the same.
    EXPECT_EQ(HXGeometryHelper::intersectionOfLineFrom(c.p1, c.p2, c.p3, c.p4), c.meet) << c.what;
    if (c.meet) {
      EXPECT_DOUBLE_EQ(at.latitude, c.at.latitude) << c.what;
      EXPECT_DOUBLE_EQ(at.longitude, c.at.longitude) << c.what;
    }
  }
}

TEST(HXGeometryHelper, PolygonsOfARecord) {
  HXGeometryProperties record;
  EXPECT_FALSE(HXGeometryHelper::polygonsForLocation(record));
  auto wings = HXMultiPolygonGeometry::initWithDictionary(loadGeometryFixture("two_wings.geojson"));
  ASSERT_TRUE(wings);
  record.hx_setMultiPolygon(wings);
  EXPECT_EQ(HXGeometryHelper::polygonsForLocation(record), wings->polygons());
  auto polygon =
      HXPolygonGeometry::initWithDictionary(loadGeometryFixture("equator_square_with_hole.geojson"));
  // With both geometries set the single polygon wins here, whereas hx_effectiveGeometry prefers
  // the multipolygon.
  record.hx_setPolygon(polygon);
  EXPECT_EQ(HXGeometryHelper::polygonsForLocation(record),
            (std::vector<std::shared_ptr<HXPolygonGeometry>>{polygon}));
}
