#pragma once
// Geometry functions on coordinates (latitude, longitude in degrees), points of the
// plane and the SDK's geometry records. Functions said to work "in the plane" treat
// latitude and longitude as the two axes of a plane, in degrees, unscaled.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "platform/foundation/export.h"
#include "platform/mapkit/location_coordinate.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella {

class HXGeometryProperties;
class HXPoint;
class HXPolygonGeometry;

// The web-Mercator world in pixels at one zoom level (256-pixel tiles).
struct CORVELLA_EXPORT HXPixelProjection {
  double xPixelsToDegreesRatio = 0;               // pixels per degree of longitude
  double yPixelsToRadiansRatio = 0;               // pixels per radian
  corvella::platform::MapPoint pixelGlobeCenter;  // the pixel of (0, 0)
};

class CORVELLA_EXPORT HXGeometryHelper {
 public:
  using Coordinate = corvella::platform::LocationCoordinate;
  using Point = corvella::platform::MapPoint;

  // The record's polygon as a one-element list, else its multipolygon's polygons, else none.
  static std::optional<std::vector<std::shared_ptr<HXPolygonGeometry>>> polygonsForLocation(
      const HXGeometryProperties& record);

  // Squared distance in the plane (square degrees) from p to the segment v-w.
  static double coordinateToLineDistanceSquared(const Coordinate& p, const Coordinate& v,
                                                const Coordinate& w);
  // Its square root, in degrees.
  static double coordinateToLineDistance(const Coordinate& p, const Coordinate& v, const Coordinate& w);
  // The coordinate of the segment u-v nearest to p, found in the Mercator plane.
  static Coordinate closestCoordinateOnLineSegment(const Coordinate& p, const Coordinate& u,
                                                   const Coordinate& v);
  // Geodesic distance in metres.
  static double distanceFromCoordinate(const Coordinate& from, const Coordinate& to);
  // Latitudes and longitudes each within the double epsilon.
  static bool coordinate(const Coordinate& a, const Coordinate& b);
  // Initial bearing from a to b in degrees: 0 north, 90 east, range -180 to 180.
  static double angleFromCoordinate(const Coordinate& a, const Coordinate& b);
  // Whether a ray from p toward greater longitudes crosses the segment a-b: one step of
  // the even-odd test, with longitudes past the 180th meridian read as 180..360.
  static bool rayCrossesSegmentWithRayOrigin(const Coordinate& p, const Coordinate& a, const Coordinate& b);
  // Whether p lies inside an area given as GeoJSON rings ([longitude, latitude]
  // positions), by the even-odd rule over all rings together (a point in a hole is
  // outside). A ring that is not a list of positions adds no edges.
  static bool boundsContainsCoordinate(const nlohmann::json& rings, const Coordinate& p);
  // The points sorted by squared planar distance to the segment v-w, nearest first.
  static std::vector<std::shared_ptr<HXPoint>> orderPoints(
      const std::vector<std::shared_ptr<HXPoint>>& points, const HXPoint& v, const HXPoint& w);
  // The points sorted by distance in metres to q, nearest first.
  static std::vector<std::shared_ptr<HXPoint>> orderPoints(
      const std::vector<std::shared_ptr<HXPoint>>& points, const HXPoint& q);
  // The projection values for one zoom level. They are returned rather than kept, so
  // conversions at different zoom levels on different threads cannot disturb each other.
  static HXPixelProjection mapAPIProjection(double zoom);
  // The world pixel of the coordinate at the zoom level, in whole numbers (x east, y south).
  static Point fromCoordinatesToPixel(const Coordinate& coordinate, double zoom);
  // The point at fraction t from a to b.
  static Point interpolate(const Point& a, const Point& b, float t);
  // The point at t of the quadratic Bezier curve p0, p1, p2.
  static Point pointInQuadCurve(const Point& p0, const Point& p1, const Point& p2, float t);
  // The same construction along great circles.
  static Coordinate coordinateInQuadCurve(const Coordinate& p0, const Coordinate& p1, const Coordinate& p2,
                                          float t);
  // Whether the segments p1-p2 and p3-p4 meet, in the plane; touching ends meet,
  // parallel segments never do. The meeting point goes to `intersection` when given.
  static bool intersectionOfLineFrom(const Coordinate& p1, const Coordinate& p2, const Coordinate& p3,
                                     const Coordinate& p4, Coordinate* intersection = nullptr);
};

}  // namespace corvella
