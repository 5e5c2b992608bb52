// The map view's projection: coordinates to view points and back under every camera.
#include "platform/mapkit/map_projection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/mapkit/map_coordinate_bounds.h"
#include "platform/mapkit/sphere_geometry.h"

using namespace corvella::platform;

namespace {
const LocationCoordinate kCopenhagen{55.6761, 12.5683};
const Size kPhone{400, 800};

CameraPosition camera(double bearing, double tilt, float zoom = 17) {
  return {kCopenhagen, zoom, bearing, tilt};
}
}  // namespace

TEST(MapProjection, CoordinatesSurviveTheRoundTripUnderBearingAndTilt) {
  for (const double bearing : {0.0, 45.0}) {
    for (const double tilt : {0.0, 45.0}) {
      const MapProjection projection(camera(bearing, tilt), kPhone);
      for (double dLat = -0.0015; dLat <= 0.0015; dLat += 0.0005) {
        for (double dLng = -0.001; dLng <= 0.001; dLng += 0.0005) {
          const LocationCoordinate c{kCopenhagen.latitude + dLat, kCopenhagen.longitude + dLng};
          const LocationCoordinate back = projection.coordinateForPoint(projection.pointForCoordinate(c));
          EXPECT_NEAR(back.latitude, c.latitude, 1e-6) << "bearing " << bearing << " tilt " << tilt;
          EXPECT_NEAR(back.longitude, c.longitude, 1e-6) << "bearing " << bearing << " tilt " << tilt;
        }
      }
    }
  }
}

TEST(MapProjection, TargetSitsAtTheCentreOfThePaddedViewWithNorthAlongTheBearing) {
  const MapProjection plain(camera(0, 0), kPhone);
  EXPECT_NEAR(plain.pointForCoordinate(kCopenhagen).x, 200, 1e-9);
  EXPECT_NEAR(plain.pointForCoordinate(kCopenhagen).y, 400, 1e-9);
  const MapProjection padded(camera(0, 0), kPhone, {.top = 100, .left = 0, .bottom = 0, .right = 40});
  EXPECT_NEAR(padded.pointForCoordinate(kCopenhagen).x, 180, 1e-9);
  EXPECT_NEAR(padded.pointForCoordinate(kCopenhagen).y, 450, 1e-9);

  // Looking straight down, one world point is one view point: 0.001 degrees of longitude
  // is 256 x 2^17 / 360 x 0.001 points.
  const double pointsPerMilliDegree = 256 * std::exp2(17) / 360 * 0.001;
  const LocationCoordinate east{kCopenhagen.latitude, kCopenhagen.longitude + 0.001};
  const LocationCoordinate north{kCopenhagen.latitude + 0.001, kCopenhagen.longitude};
  EXPECT_NEAR(plain.pointForCoordinate(east).x - 200, pointsPerMilliDegree, 1e-6);
  EXPECT_NEAR(plain.pointForCoordinate(east).y, 400, 1e-6);
  EXPECT_LT(plain.pointForCoordinate(north).y, 400);

  // Facing east, east is up and north is to the left.
  const MapProjection facingEast(camera(90, 0), kPhone);
  EXPECT_NEAR(facingEast.pointForCoordinate(east).x, 200, 1e-6);
  EXPECT_NEAR(400 - facingEast.pointForCoordinate(east).y, pointsPerMilliDegree, 1e-6);
  EXPECT_LT(facingEast.pointForCoordinate(north).x, 200);
}

TEST(MapProjection, TiltedVisibleRegionIsATrapezoidWiderAtTheFarEdge) {
  const auto width = [](const LocationCoordinate& a, const LocationCoordinate& b) {
    return geometryDistance(a, b);
  };
  const VisibleRegion flat = MapProjection(camera(0, 0), kPhone).visibleRegion();
  EXPECT_NEAR(width(flat.farLeft, flat.farRight), width(flat.nearLeft, flat.nearRight), 0.1);
  EXPECT_NEAR(flat.farLeft.longitude, flat.nearLeft.longitude, 1e-12);

  const VisibleRegion tilted = MapProjection(camera(0, 45), kPhone).visibleRegion();
  EXPECT_GT(width(tilted.farLeft, tilted.farRight), 1.5 * width(tilted.nearLeft, tilted.nearRight));
  // Symmetric about the line of sight: the far corners share a latitude north of the near ones.
  EXPECT_NEAR(tilted.farLeft.latitude, tilted.farRight.latitude, 1e-9);
  EXPECT_NEAR(tilted.nearLeft.latitude, tilted.nearRight.latitude, 1e-9);
  EXPECT_GT(tilted.farLeft.latitude, kCopenhagen.latitude);
  EXPECT_LT(tilted.nearLeft.latitude, kCopenhagen.latitude);
  // The ground ahead is farther from the target than the ground behind.
  EXPECT_GT(tilted.farLeft.latitude - kCopenhagen.latitude, kCopenhagen.latitude - tilted.nearLeft.latitude);
  EXPECT_TRUE(MapCoordinateBounds(tilted).containsCoordinate(kCopenhagen));
}

TEST(MapProjection, WithoutASizeEveryPointIsNotANumber) {
  const MapProjection none(camera(0, 0), {0, 800});
  EXPECT_FALSE(none.hasSize());
  EXPECT_TRUE(std::isnan(none.pointForCoordinate({10, 10}).x));
  EXPECT_EQ(none.coordinateForPoint({10, 10}), kCopenhagen);
  EXPECT_EQ(none.visibleRegion().farRight, kCopenhagen);
}

TEST(MapProjection, PointsStayFiniteBeyondTheHorizonAndBehindTheCamera) {
  // The camera tilted as far as it goes with the target low in the view: the top of the
  // view lies near the horizon.
  const MapProjection projection(camera(0, 90), kPhone, {.top = 700, .left = 0, .bottom = 0, .right = 0});
  const LocationCoordinate far = projection.coordinateForPoint({0, -5000});
  EXPECT_TRUE(std::isfinite(far.latitude) && far.latitude > kCopenhagen.latitude);
  // A coordinate far behind the camera lies below the view.
  const MapPoint behind = projection.pointForCoordinate({kCopenhagen.latitude - 1, kCopenhagen.longitude});
  EXPECT_TRUE(std::isfinite(behind.x) && behind.y > kPhone.height);
  // The point (10, 10) of the redraw check stays a number too.
  EXPECT_TRUE(std::isfinite(projection.pointForCoordinate({10, 10}).x));
}

TEST(MapProjection, ViewAcrossTheAntimeridianWrapsLongitudes) {
  const MapProjection projection({{0, 179.9999}, 18, 0, 0}, kPhone);
  const LocationCoordinate right = projection.coordinateForPoint({400, 400});
  EXPECT_LT(right.longitude, -179.9);
  const MapPoint back = projection.pointForCoordinate(right);
  EXPECT_NEAR(back.x, 400, 1e-6);
}
