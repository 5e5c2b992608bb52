/*
 * Checks the map's geometry functions and coordinate bounds against values worked out by hand,
 * mostly through tables of cases run by one loop. Coordinates are written latitude first, then
 * longitude, in degrees. Two models of the earth are in play: the geometry functions measure on a
 * sphere, while locationDistance measures on the WGS 84 ellipsoid, so their results for the same
 * points differ. Many cases sit on the 180th meridian, where longitudes jump from 180 to -180 and
 * plain comparison of numbers fails.
 */
#include "platform/mapkit/sphere_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/mapkit/location_coordinate.h"
#include "platform/mapkit/map_coordinate_bounds.h"

using corvella::platform::LocationCoordinate;
using corvella::platform::MapCoordinateBounds;
using corvella::platform::MapPath;
using corvella::platform::MapPoint;
namespace geo = corvella::platform;

namespace {
// The ring goes east first, then north, which is counterclockwise with north up; the other one
// visits the same corners the opposite way. Both repeat the first position at the end, so they are
// explicitly closed.
const MapPath kSquareCounterClockwise{{0, 0}, {0, 0.001}, {0.001, 0.001}, {0.001, 0}, {0, 0}};
const MapPath kSquareClockwise{{0, 0}, {0.001, 0}, {0.001, 0.001}, {0, 0.001}, {0, 0}};
}  // namespace

TEST(MapCoordinateBounds, FromCornersAndPathsTakeTheShorterWayRound) {
  struct Case {
    const char* what;
    MapCoordinateBounds bounds;
    LocationCoordinate southWest, northEast;
  };
  // The west edge may be numerically greater than the east one: corners at 179 and -179 make a box
  // 2 degrees wide from 179 eastward to -179, not one of 358 degrees. In the last row the path
  // spans 10 to 12 and then meets 8, which is 2 degrees to the west or 356 to the east, so the
  // west edge moves to 8.
  const Case cases[] = {
      {"corners in any order", MapCoordinateBounds({10, 20}, {-5, 3}), {-5, 3}, {10, 20}},
      {"corners across the 180th meridian", MapCoordinateBounds({1, 179}, {-1, -179}), {-1, 179}, {1, -179}},
      {"one coordinate", MapCoordinateBounds(MapPath{{4, 5}}), {4, 5}, {4, 5}},
      {"ring across the 180th meridian",
       MapCoordinateBounds(MapPath{{0, 179}, {0, -179}, {1, -179}, {1, 179}}),
       {0, 179},
       {1, -179}},
      {"ring grows westward", MapCoordinateBounds(MapPath{{0, 10}, {0, 12}, {1, 8}}), {0, 8}, {1, 12}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.bounds.isValid()) << c.what;
    EXPECT_EQ(c.bounds.southWest(), c.southWest) << c.what;
    EXPECT_EQ(c.bounds.northEast(), c.northEast) << c.what;
  }
  // Bounds made from no positions are invalid, and default bounds contain no point, not even (0,
  // 0), which zeroed corners would let in.
  EXPECT_FALSE(MapCoordinateBounds(MapPath{}).isValid());
  EXPECT_FALSE(MapCoordinateBounds().containsCoordinate({0, 0}));

  // A box 2 degrees wide over the meridian. Longitude 0 lies between -179 and 179 as numbers but
  // outside the box, and (2, 179.5) fails on latitude alone.
  const MapCoordinateBounds crossing({-1, 179}, {1, -179});
  EXPECT_TRUE(crossing.containsCoordinate({0, 180}));
  EXPECT_TRUE(crossing.containsCoordinate({0, -179.5}));
  EXPECT_FALSE(crossing.containsCoordinate({0, 0}));
  EXPECT_FALSE(crossing.containsCoordinate({2, 179.5}));
}

TEST(SphereGeometry, ContainsLocationWithGreatCircleEdges) {
  // The edge from (60, -40) to (60, 40) bows north to about 66.1 degrees at longitude 0,
  // so (63, 0) is inside with great-circle edges though north of both ends.
  const MapPath triangle{{60, -40}, {60, 40}, {0, 0}};
  // Square ring crossing the 180th meridian, not closed explicitly.
  const MapPath acrossMeridian{{-1, 179}, {-1, -179}, {1, -179}, {1, 179}};
  struct Case {
    const char* what;
    const MapPath& ring;
    LocationCoordinate point;
    bool inside;
  };
  // A vertex counts as inside for either winding. The point level with a vertex has the same
  // latitude as the square's northern corners, a case where counting edge crossings along a
  // parallel can easily count a corner twice or not at all.
  const Case cases[] = {
      {"centre of a square", kSquareCounterClockwise, {0.0005, 0.0005}, true},
      {"centre of a clockwise square", kSquareClockwise, {0.0005, 0.0005}, true},
      {"outside a square", kSquareCounterClockwise, {0.0015, 0.0005}, false},
      {"a vertex", kSquareCounterClockwise, {0.001, 0.001}, true},
      {"a vertex of a clockwise square", kSquareClockwise, {0, 0.001}, true},
      {"level with a vertex, outside", kSquareCounterClockwise, {0.001, 0.002}, false},
      {"north of the straight line, under the great circle", triangle, {63, 0}, true},
      {"north of the great circle", triangle, {67, 0}, false},
      {"inside across the 180th meridian", acrossMeridian, {0, 180}, true},
      {"inside across the 180th meridian, west side", acrossMeridian, {0.5, -179.5}, true},
      {"outside across the 180th meridian", acrossMeridian, {0, 178}, false},
      {"opposite side of the globe", acrossMeridian, {0, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(geo::geometryContainsLocation(c.point, c.ring), c.inside) << c.what;
  // An empty ring encloses nothing and must be handled without reading a first vertex.
  EXPECT_FALSE(geo::geometryContainsLocation({0, 0}, MapPath{}));
  // Closing the ring explicitly changes nothing.
  const MapPath open{{0, 0}, {0, 0.001}, {0.001, 0.001}, {0.001, 0}};
  EXPECT_TRUE(geo::geometryContainsLocation({0.0005, 0.0005}, open));
}

TEST(SphereGeometry, AreaAndSignOfRings) {
  // A side of 0.001 degree on the 6371009 m sphere is about 111.195 m.
  EXPECT_NEAR(geo::geometrySignedArea(kSquareCounterClockwise), 12364, 1);
  // The sign carries the winding: counterclockwise is positive, clockwise negative. The size is
  // 111.195 m squared, about 12364 square metres, and geometryArea gives the same number without
  // the sign.
  EXPECT_NEAR(geo::geometrySignedArea(kSquareClockwise), -12364, 1);
  EXPECT_NEAR(geo::geometryArea(kSquareClockwise), 12364, 1);
  // Without the repeated first position the ring closes by itself.
  EXPECT_DOUBLE_EQ(geo::geometryArea(MapPath{{0, 0}, {0, 0.001}, {0.001, 0.001}, {0.001, 0}}),
                   geo::geometryArea(kSquareCounterClockwise));
  // Two positions enclose nothing: the way out and the way back are the same arc, and the result
  // must be exactly zero.
  EXPECT_EQ(geo::geometryArea(MapPath{{0, 0}, {1, 1}}), 0);
  // One eighth of the sphere: the triangle from the equator at 0 and 90 degrees to the pole.
  const double octant = 4 * 3.141592653589793 * geo::kSphereRadiusMeters * geo::kSphereRadiusMeters / 8;
  // The tolerance is relative because the octant is about 6.4e13 square metres; a billionth of
  // that is still some 64000 square metres, while an absolute bound of 1 would ask for more digits
  // than a double holds reliably here.
  EXPECT_NEAR(geo::geometryArea(MapPath{{0, 0}, {0, 90}, {90, 0}}), octant, octant * 1e-9);
}

TEST(SphereGeometry, MercatorProjectionAndBack) {
  EXPECT_EQ(geo::geometryProject({0, 0}), (MapPoint{0, 0}));
  // Projected coordinates run from -1 to 1 over the square world, with x growing eastward and y
  // northward, so longitude 180 lands on x = 1.
  EXPECT_DOUBLE_EQ(geo::geometryProject({0, 180}).x, 1);
  EXPECT_NEAR(geo::geometryProject({85.0511287798066, 0}).y, 1, 1e-12);  // the square world's edge
  // The round trip covers both hemispheres, a latitude near the projection's upper edge and a
  // longitude close to -180, which must come back with its sign unchanged.
  for (const LocationCoordinate c :
       {LocationCoordinate{55.67, 12.56}, LocationCoordinate{-33.9, 151.2}, LocationCoordinate{80, -179.9}}) {
    const LocationCoordinate back = geo::geometryUnproject(geo::geometryProject(c));
    EXPECT_NEAR(back.latitude, c.latitude, 1e-12);
    EXPECT_NEAR(back.longitude, c.longitude, 1e-12);
  }
}

TEST(SphereGeometry, InterpolatesAlongTheGreatCircle) {
  struct Case {
    const char* what;
    LocationCoordinate from, to;
    double fraction;
    LocationCoordinate expected;
  };
  // Halfway between (60, -40) and (60, 40) the latitude is atan(tan 60 / cos 40), about 66.14
  // degrees, and not 60 as interpolating the numbers would give. Equal points have no arc between
  // them, yet the answer must be the point itself and not NaN.
  const Case cases[] = {
      {"start", {10, 20}, {30, 40}, 0, {10, 20}},
      {"end", {10, 20}, {30, 40}, 1, {30, 40}},
      {"along the equator", {0, 0}, {0, 90}, 0.5, {0, 45}},
      {"great circle bows towards the pole", {60, -40}, {60, 40}, 0.5, {66.141345, 0}},
      {"across the 180th meridian", {0, 179}, {0, -179}, 0.5, {0, 180}},
      {"equal points", {5, 5}, {5, 5}, 0.3, {5, 5}},
  };
  for (const auto& c : cases) {
    const LocationCoordinate got = geo::geometryInterpolate(c.from, c.to, c.fraction);
    EXPECT_NEAR(got.latitude, c.expected.latitude, 1e-4) << c.what;
    // 180 and -180 are the same meridian.
    EXPECT_NEAR(std::remainder(got.longitude - c.expected.longitude, 360.0), 0, 1e-4) << c.what;
  }
}

// The centimetre tolerance tells the ellipsoid from the sphere: one degree of latitude at the
// equator is 110574.39 m here but about 111195 m on the sphere.
TEST(LocationDistance, GeodesicOnTheEllipsoid) {
  struct Case {
    LocationCoordinate from, to;
    double metres, tolerance;
  };
  // Degree lengths of the WGS 84 ellipsoid (meridian arcs by numeric integration).
  const Case cases[] = {
      {{0, 0}, {1, 0}, 110574.39, 0.01},      // one degree of latitude at the equator
      {{0, 0}, {0, 1}, 111319.49, 0.01},      // one degree of longitude at the equator
      {{55, 12}, {56, 12}, 111332.70, 0.01},  // one degree of latitude from 55 to 56 degrees
      {{55.67, 12.56}, {55.67, 12.56}, 0, 0},
  };
  // The row with equal points has a tolerance of 0, so its distance must be exactly zero.
  for (const auto& c : cases) EXPECT_NEAR(geo::locationDistance(c.from, c.to), c.metres, c.tolerance);
  EXPECT_DOUBLE_EQ(geo::locationDistance({1, 2}, {3, 4}), geo::locationDistance({3, 4}, {1, 2}));
}

TEST(SphereGeometry, DistanceHeadingOffsetAndLengthOnTheSphere) {
  // One degree of a great circle on the sphere of radius 6371009 m.
  const double degree = 6371009 * 3.141592653589793 / 180;
  EXPECT_NEAR(geo::geometryDistance({0, 0}, {1, 0}), degree, 1e-6);
  // One degree apart across the meridian, although the longitudes differ by 359 as numbers.
  EXPECT_NEAR(geo::geometryDistance({0, 179.5}, {0, -179.5}), degree, 1e-6);
  // Out by one degree and back again; the repeated position in the middle adds a segment of length
  // zero.
  EXPECT_NEAR(geo::geometryLength(MapPath{{0, 0}, {1, 0}, {1, 0}, {0, 0}}), 2 * degree, 1e-6);
  EXPECT_EQ(geo::geometryLength(MapPath{{5, 5}}), 0);

  struct Case {
    LocationCoordinate to;
    double heading;
  };
  // Headings run clockwise from north in 0 to 360. The target due east on the same parallel is
  // reached by starting slightly north of east, since the great circle bows towards the pole: 90 -
  // 0.5 * sin 55 is about 89.59. To the west it is the mirror image, 360 - 89.59 = 270.41.
  for (const auto& c :
       {Case{{56, 12}, 0}, Case{{55, 13}, 89.59}, Case{{54, 12}, 180}, Case{{55, 11}, 270.41}}) {
    EXPECT_NEAR(geo::geometryHeading({55, 12}, c.to), c.heading, 0.005)
        << c.to.latitude << "," << c.to.longitude;
  }
  // No direction exists between equal points; zero is the agreed answer.
  EXPECT_EQ(geo::geometryHeading({55, 12}, {55, 12}), 0);

  EXPECT_NEAR(geo::geometryOffset({0, 0}, degree, 0).latitude, 1, 1e-9);
  // 179.5 plus one degree east is 180.5, which must come back wrapped as -179.5.
  EXPECT_NEAR(geo::geometryOffset({0, 179.5}, degree, 90).longitude, -179.5, 1e-9);
  // Offsetting and measuring agree, the heading included.
  const LocationCoordinate from{55.6761, 12.5683};
  // The remainder compares headings round the circle: for heading 0 the measured value may be just
  // under 360, and that still counts as a match.
  for (const double heading : {0.0, 33.0, 90.0, 200.0, 315.0}) {
    const LocationCoordinate to = geo::geometryOffset(from, 1234.5, heading);
    EXPECT_NEAR(geo::geometryDistance(from, to), 1234.5, 1e-6) << heading;
    EXPECT_NEAR(std::remainder(geo::geometryHeading(from, to) - heading, 360), 0, 1e-6) << heading;
  }
}

TEST(MapCoordinateBounds, IncludingAndIntersectingOtherBounds) {
  struct Case {
    const char* what;
    MapCoordinateBounds a, b;
    LocationCoordinate southWest, northEast;
    bool intersects;
  };
  // Sharing a corner counts as intersecting, and overlap is needed in latitude and longitude both.
  // In the row that goes the shorter way, joining 170..175 with -175..-170 gives the 20 degrees
  // from 170 to -170, not the 350 degrees from -175 to 175.
  const Case cases[] = {
      {"apart",
       MapCoordinateBounds({0, 0}, {1, 1}),
       MapCoordinateBounds({2, 2}, {3, 3}),
       {0, 0},
       {3, 3},
       false},
      {"overlapping",
       MapCoordinateBounds({0, 0}, {2, 2}),
       MapCoordinateBounds({1, 1}, {3, 3}),
       {0, 0},
       {3, 3},
       true},
      {"touching",
       MapCoordinateBounds({0, 0}, {1, 1}),
       MapCoordinateBounds({1, 1}, {2, 2}),
       {0, 0},
       {2, 2},
       true},
      {"one inside the other",
       MapCoordinateBounds({0, 0}, {10, 10}),
       MapCoordinateBounds({2, 2}, {3, 3}),
       {0, 0},
       {10, 10},
       true},
      {"the shorter way across the antimeridian",
       MapCoordinateBounds({0, 170}, {1, 175}),
       MapCoordinateBounds({0, -175}, {1, -170}),
       {0, 170},
       {1, -170},
       false},
      {"one across the antimeridian",
       MapCoordinateBounds({0, 179}, {1, -179}),
       MapCoordinateBounds({0, -179.5}, {1, -100}),
       {0, 179},
       {1, -100},
       true},
      {"same latitudes, apart in longitude",
       MapCoordinateBounds({0, 0}, {1, 1}),
       MapCoordinateBounds({0, 5}, {1, 6}),
       {0, 0},
       {1, 6},
       false},
  };
  // Both operations are tried in either order, since neither result may depend on which box comes
  // first.
  for (const auto& c : cases) {
    const auto both = c.a.including(c.b);
    EXPECT_EQ(both.southWest(), c.southWest) << c.what;
    EXPECT_EQ(both.northEast(), c.northEast) << c.what;
    EXPECT_EQ(c.b.including(c.a).southWest(), c.southWest) << c.what;
    EXPECT_EQ(c.a.intersectsBounds(c.b), c.intersects) << c.what;
    EXPECT_EQ(c.b.intersectsBounds(c.a), c.intersects) << c.what;
  }
  // Two boxes that together go round the world take in every longitude.
  const auto eastOfZero = MapCoordinateBounds({0, 0}, {1, 90}).including(LocationCoordinate{1, -160});
  // The box from 0 to 90 grows to -160 by 110 degrees eastward, less than the 160 westward. The
  // next check builds on that shape, so a failure here stops the test.
  ASSERT_EQ(eastOfZero.northEast(), (LocationCoordinate{1, -160}));
  // This box covers -170 to 10 and the other 0 eastward to -160, so together they overlap at both
  // ends. Taking the outer edges at face value would leave the 10 degrees from -170 to -160, which
  // hold -165 but not 100; hence both points are tested.
  const auto round = MapCoordinateBounds({0, -170}, {1, 10}).including(eastOfZero);
  EXPECT_TRUE(round.containsCoordinate({0.5, 100}));
  EXPECT_TRUE(round.containsCoordinate({0.5, -165}));

  const MapCoordinateBounds some({0, 0}, {1, 1});
  // Invalid bounds are neutral when joined, from either side, and intersect nothing.
  EXPECT_EQ(some.including(MapCoordinateBounds()).northEast(), some.northEast());
  EXPECT_EQ(MapCoordinateBounds().including(some).southWest(), some.southWest());
  EXPECT_FALSE(some.intersectsBounds(MapCoordinateBounds()));
}
