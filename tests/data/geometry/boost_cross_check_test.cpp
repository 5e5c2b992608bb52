// Area and containment of real room shapes checked against an independent
// implementation: Boost.Geometry's spherical strategies (great-circle edges).
#include <gtest/gtest.h>

#include <boost/geometry.hpp>

#include "Public/data/geometry/HXPolygonGeometry.h"
#include "platform/mapkit/sphere_geometry.h"
#include "tests/data/geometry/geometry_fixture.h"

using namespace corvella;

namespace bg = boost::geometry;
using SpherePoint = bg::model::point<double, 2, bg::cs::spherical_equatorial<bg::degree>>;
using SpherePolygon = bg::model::polygon<SpherePoint, false /*counter-clockwise*/, true /*closed*/>;

namespace {
SpherePolygon toBoost(const nlohmann::json& rings) {
  SpherePolygon polygon;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    auto& ring = i == 0 ? polygon.outer() : polygon.inners().emplace_back();
    for (const auto& position : rings[i])
      ring.emplace_back(position[0].get<double>(), position[1].get<double>());
  }
  bg::correct(polygon);  // orientation and closure as Boost expects them
  return polygon;
}
}  // namespace

TEST(GeometryCrossCheck, RoomAreasAndContainmentAgreeWithBoostGeometry) {
  const nlohmann::json rooms = loadGeometryFixture("rooms.geojson");
  const bg::strategy::area::spherical<double> sphereArea(corvella::platform::kSphereRadiusMeters);
  ASSERT_EQ(rooms["features"].size(), 4u);
  for (const auto& feature : rooms["features"]) {
    const std::string name = feature["properties"]["name"];
    auto polygon = HXPolygonGeometry::initWithDictionary(feature["geometry"]);
    ASSERT_TRUE(polygon) << name;
    const SpherePolygon reference = toBoost(feature["geometry"]["coordinates"]);

    const double expectedArea = bg::area(reference, sphereArea);
    EXPECT_GT(expectedArea, 50) << name;
    EXPECT_NEAR(polygon->area(), expectedArea, expectedArea * 1e-6) << name;

    // A grid over the room's box and a margin around it, offset so that no sample falls
    // on a wall, where the two tests may legitimately differ.
    const auto box = *polygon->bbox();
    const double width = box[2] - box[0], height = box[3] - box[1];
    int inside = 0;
    for (int i = 0; i < 23; ++i) {
      for (int j = 0; j < 19; ++j) {
        const double lng = box[0] - width * 0.1 + width * 1.2 * (i + 0.37) / 23;
        const double lat = box[1] - height * 0.1 + height * 1.2 * (j + 0.41) / 19;
        const bool expected = bg::within(SpherePoint(lng, lat), reference);
        EXPECT_EQ(polygon->containsCoordinate({lat, lng}), expected) << name << " at " << lat << ", " << lng;
        inside += expected;
      }
    }
    EXPECT_GT(inside, 50) << name;  // the grid really samples the room
  }
}

TEST(GeometryCrossCheck, LargeRingsWhereGreatCirclesBowAgreeWithBoostGeometry) {
  // At this size great-circle edges run far from the lines of constant latitude, and
  // the second ring crosses the 180th meridian.
  const nlohmann::json cases[] = {
      nlohmann::json::parse("[[[-40, 60], [40, 60], [40, 72], [-40, 72], [-40, 60]]]"),
      nlohmann::json::parse("[[[170, -20], [-160, -25], [-165, 15], [175, 10], [170, -20]], "
                            "[[178, -5], [-178, -5], [-178, 3], [178, 3], [178, -5]]]"),
  };
  const bg::strategy::area::spherical<double> sphereArea(corvella::platform::kSphereRadiusMeters);
  for (const auto& rings : cases) {
    auto polygon = HXPolygonGeometry::initWithCoordinates(rings);
    ASSERT_TRUE(polygon);
    const SpherePolygon reference = toBoost(rings);
    const double expectedArea = bg::area(reference, sphereArea);
    EXPECT_NEAR(polygon->area(), expectedArea, expectedArea * 1e-9) << rings;
    // A grid over the ring's box with a 5 degree margin, off every vertex and wall.
    const auto box = *polygon->bbox();
    const double west = box[0] - 5, east = (box[2] < box[0] ? box[2] + 360 : box[2]) + 5;
    const double south = std::max(box[1] - 5, -89.0), north = std::min(box[3] + 5, 89.0);
    int inside = 0;
    for (int i = 0; i < 41; ++i) {
      for (int j = 0; j < 37; ++j) {
        double lng = west + (east - west) * (i + 0.313) / 41;
        if (lng > 180) lng -= 360;
        const double lat = south + (north - south) * (j + 0.271) / 37;
        const bool expected = bg::within(SpherePoint(lng, lat), reference);
        inside += expected;
        EXPECT_EQ(polygon->containsCoordinate({lat, lng}), expected) << rings << " at " << lat << ", " << lng;
      }
    }
    EXPECT_GT(inside, 300) << rings;
  }
}
