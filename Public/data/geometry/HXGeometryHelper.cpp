/*
 * Computes distances, crossings, pixel positions and curve points with functions that keep no
 * state between calls. The area test turns each JSON ring into a path, asks the ray test about
 * each edge and counts the crossings. Both orderings share one sort and differ in the distance
 * they hand it, and pixel positions take their scale from mapAPIProjection. Units differ between
 * functions (square degrees, degrees, metres, pixels), so their results must not be compared with
 * each other.
 */
#include "Public/data/geometry/HXGeometryHelper.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "Public/data/geometry/HXGeometryProperties.h"
#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPoint.h"
#include "Public/data/geometry/HXPolygonGeometry.h"

namespace corvella {

using Coordinate = HXGeometryHelper::Coordinate;
using Point = HXGeometryHelper::Point;

namespace {
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

// Computes each key once before sorting, so a costly distance is not repeated in every comparison.
// Null points are dropped, so the result can be shorter than the input. The sort is not stable:
// points with equal keys may come out in either order.
std::vector<std::shared_ptr<HXPoint>> sortedByKey(const std::vector<std::shared_ptr<HXPoint>>& points,
                                                  const std::function<double(const HXPoint&)>& key) {
  std::vector<std::pair<double, std::shared_ptr<HXPoint>>> keyed;
  keyed.reserve(points.size());
  for (const auto& point : points) {
    if (point) keyed.emplace_back(key(*point), point);
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::shared_ptr<HXPoint>> sorted;
  sorted.reserve(keyed.size());
  for (auto& [distance, point] : keyed) sorted.push_back(std::move(point));
  return sorted;
}
}  // namespace

std::optional<std::vector<std::shared_ptr<HXPolygonGeometry>>> HXGeometryHelper::polygonsForLocation(
    const HXGeometryProperties& record) {
  // The polygon wins here when a record has both, while hx_effectiveGeometry prefers the
  // multipolygon.
  if (record.hx_polygon()) return std::vector<std::shared_ptr<HXPolygonGeometry>>{record.hx_polygon()};
  if (record.hx_multiPolygon()) return record.hx_multiPolygon()->polygons();
  return std::nullopt;
}

double HXGeometryHelper::coordinateToLineDistanceSquared(const Coordinate& p, const Coordinate& v,
                                                         const Coordinate& w) {
  const double dLat = w.latitude - v.latitude;
  const double dLng = w.longitude - v.longitude;
  const double lengthSquared = dLat * dLat + dLng * dLng;
  // Starting from v covers two cases without a branch: a segment of zero length, where t would
  // divide by zero, and a p that lies before v (t below 0).
  Coordinate closest = v;
  if (lengthSquared != 0) {
    // t is the place of p's foot on the line, 0 at v and 1 at w. With v (0, 0), w (0, 10) and p
    // (3, 4), t is 4 * 10 / 100 = 0.4, the closest point is (0, 4) and the result is 9.
    const double t = ((p.latitude - v.latitude) * dLat + (p.longitude - v.longitude) * dLng) / lengthSquared;
    if (t > 1) {
      closest = w;
    } else if (t >= 0) {
      closest = {v.latitude + t * dLat, v.longitude + t * dLng};
    }
  }
  const double a = p.latitude - closest.latitude;
  const double b = p.longitude - closest.longitude;
  return a * a + b * b;
}

double HXGeometryHelper::coordinateToLineDistance(const Coordinate& p, const Coordinate& v,
                                                  const Coordinate& w) {
  return std::sqrt(coordinateToLineDistanceSquared(p, v, w));
}

Coordinate HXGeometryHelper::closestCoordinateOnLineSegment(const Coordinate& p, const Coordinate& u,
                                                            const Coordinate& v) {
  using corvella::platform::geometryProject;
  const Point P = geometryProject(p);
  const Point U = geometryProject(u);
  const Point V = geometryProject(v);
  const double dx = V.x - U.x;
  const double dy = V.y - U.y;
  // Without this return a segment of zero length would divide by zero below.
  if (dx == 0 && dy == 0) return u;
  float t = static_cast<float>(((P.x - U.x) * dx + (P.y - U.y) * dy) / (dx * dx + dy * dy));
  // Keeps the result between the two ends when the foot of p falls outside the segment.
  t = std::clamp(t, 0.0f, 1.0f);
  return corvella::platform::geometryUnproject({U.x + t * dx, U.y + t * dy});
}

double HXGeometryHelper::distanceFromCoordinate(const Coordinate& from, const Coordinate& to) {
  return corvella::platform::locationDistance(from, to);
}

bool HXGeometryHelper::coordinate(const Coordinate& a, const Coordinate& b) {
  // From magnitude 2 upwards neighbouring doubles lie further apart than this epsilon, so there
  // the test amounts to exact equality.
  return std::fabs(a.latitude - b.latitude) <= kEpsilon && std::fabs(a.longitude - b.longitude) <= kEpsilon;
}

double HXGeometryHelper::angleFromCoordinate(const Coordinate& a, const Coordinate& b) {
  const double phi1 = a.latitude * kDegreesToRadians;
  const double phi2 = b.latitude * kDegreesToRadians;
  const double deltaLambda = (b.longitude - a.longitude) * kDegreesToRadians;
  const double theta =
      std::atan2(std::sin(deltaLambda) * std::cos(phi2),
                 std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(deltaLambda));
  return theta * kRadiansToDegrees;
}

bool HXGeometryHelper::rayCrossesSegmentWithRayOrigin(const Coordinate& p, const Coordinate& a,
                                                      const Coordinate& b) {
  Coordinate south = a;
  Coordinate north = b;
  // With the ends ordered by latitude, the answer does not depend on the direction in which the
  // edge is given.
  if (south.latitude > north.latitude) std::swap(south, north);
  double px = p.longitude;
  double py = p.latitude;
  // Shifting negative longitudes keeps an edge over the 180th meridian short: 179 to -179 becomes
  // 179 to 181.
  if (px < 0) px += 360;
  if (south.longitude < 0) south.longitude += 360;
  if (north.longitude < 0) north.longitude += 360;
  // A ray through a vertex is judged as passing just north of it, the same way for
  // both edges that meet there.
  if (py == south.latitude || py == north.latitude) py += 0.00000001;
  // An edge of constant latitude ends here too: a p level with it has just been moved north of it,
  // so such edges add no crossing.
  if (py > north.latitude || py < south.latitude || px > std::max(south.longitude, north.longitude))
    return false;
  if (px < std::min(south.longitude, north.longitude)) return true;
  // red is the slope of the edge and blue the slope from its southern end to p; the huge constant
  // stands for a vertical line. With south (0, 0), north (10, 10) and p (5, 3), red is 1 and blue
  // 5/3, so p lies west of the edge and the ray crosses it.
  const double red = south.longitude != north.longitude
                         ? (north.latitude - south.latitude) / (north.longitude - south.longitude)
                         : 9999999999999.9;
  const double blue =
      px != south.longitude ? (py - south.latitude) / (px - south.longitude) : 9999999999999.9;
  return blue >= red;
}

bool HXGeometryHelper::boundsContainsCoordinate(const nlohmann::json& rings, const Coordinate& p) {
  if (!rings.is_array()) return false;
  std::size_t crossings = 0;
  for (const auto& ringJson : rings) {
    const auto ring = HXPolygonGeometry::pathFromCoordinateArray(ringJson);
    if (!ring) continue;
    const auto& vertices = ring->coordinates();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      // The last vertex joins back to the first, so an open ring is closed here. In a ring that
      // already repeats its first vertex this edge has no length and adds no crossing.
      const auto& next = vertices[i + 1 < vertices.size() ? i + 1 : 0];
      if (rayCrossesSegmentWithRayOrigin(p, vertices[i], next)) ++crossings;
    }
  }
  // From a point in the hole of a square, the ray crosses the hole's edge and then the outer one:
  // 2 crossings, even, so outside.
  return crossings % 2 == 1;
}

std::vector<std::shared_ptr<HXPoint>> HXGeometryHelper::orderPoints(
    const std::vector<std::shared_ptr<HXPoint>>& points, const HXPoint& v, const HXPoint& w) {
  const Coordinate from = v.getCoordinate();
  const Coordinate to = w.getCoordinate();
  return sortedByKey(points, [&](const HXPoint& point) {
    // The square root is left out because it would not change the order.
    return coordinateToLineDistanceSquared(point.getCoordinate(), from, to);
  });
}

std::vector<std::shared_ptr<HXPoint>> HXGeometryHelper::orderPoints(
    const std::vector<std::shared_ptr<HXPoint>>& points, const HXPoint& q) {
  const Coordinate target = q.getCoordinate();
  return sortedByKey(
      points, [&](const HXPoint& point) { return distanceFromCoordinate(point.getCoordinate(), target); });
}

HXPixelProjection HXGeometryHelper::mapAPIProjection(double zoom) {
  // The world is 256 pixels wide at zoom 0 and doubles with each level. At zoom 1 it is 512 wide,
  // with about 1.42 pixels per degree and its centre at (256, 256).
  const double size = std::pow(2.0, zoom) * 256;
  return {size / 360, size / 6.283185307179586, {size * 0.5, size * 0.5}};
}

Point HXGeometryHelper::fromCoordinatesToPixel(const Coordinate& coordinate, double zoom) {
  const HXPixelProjection projection = mapAPIProjection(zoom);
  const double x =
      std::round(coordinate.longitude * projection.xPixelsToDegreesRatio + projection.pixelGlobeCenter.x);
  // The clamp keeps the logarithm finite at the poles, where (1 + s) / (1 - s) would divide by
  // zero or reach log(0). The limit still lies outside the world square: the north pole at zoom 0
  // gives y = -74.
  const double s = std::clamp(std::sin(coordinate.latitude * kDegreesToRadians), -0.9999, 0.9999);
  const double y = std::round(0.5 * std::log((1 + s) / (1 - s)) * -1 * projection.yPixelsToRadiansRatio +
                              projection.pixelGlobeCenter.y);
  return {x, y};
}

Point HXGeometryHelper::interpolate(const Point& a, const Point& b, float t) {
  const double fraction = t;
  // The fraction is not clamped, so a t outside 0 to 1 gives a point beyond a or b.
  return {a.x - (a.x - b.x) * fraction, a.y - (a.y - b.y) * fraction};
}

Point HXGeometryHelper::pointInQuadCurve(const Point& p0, const Point& p1, const Point& p2, float t) {
  // Interpolates along both legs, then between the two results. For (0, 0), (2, 4), (4, 0) and t =
  // 0.5 the legs give (1, 2) and (3, 2), and the curve point is (2, 2).
  return interpolate(interpolate(p0, p1, t), interpolate(p1, p2, t), t);
}

Coordinate HXGeometryHelper::coordinateInQuadCurve(const Coordinate& p0, const Coordinate& p1,
                                                   const Coordinate& p2, float t) {
  using corvella::platform::geometryInterpolate;
  const double fraction = t;
  return geometryInterpolate(geometryInterpolate(p0, p1, fraction), geometryInterpolate(p1, p2, fraction),
                             fraction);
}

bool HXGeometryHelper::intersectionOfLineFrom(const Coordinate& p1, const Coordinate& p2,
                                              const Coordinate& p3, const Coordinate& p4,
                                              Coordinate* intersection) {
  const double d1Lat = p2.latitude - p1.latitude;
  const double d1Lng = p2.longitude - p1.longitude;
  const double d2Lat = p4.latitude - p3.latitude;
  const double d2Lng = p4.longitude - p3.longitude;
  const double den = d1Lng * d2Lat - d1Lat * d2Lng;
  // A zero cross product means parallel lines, so overlapping segments on one line give false as
  // well, as does a segment of zero length. The return also guards the divisions below.
  if (std::fabs(den) <= kEpsilon) return false;
  const double offsetLat = p3.latitude - p1.latitude;
  const double offsetLng = p3.longitude - p1.longitude;
  // t is the place of the meeting point along p1-p2, and u the one along p3-p4; both must be
  // within 0 to 1. For (0, 0)-(2, 2) and (0, 2)-(2, 0), den is 8, t and u are 0.5, and the point
  // is (1, 1).
  const double t = (offsetLng * d2Lat - offsetLat * d2Lng) / den;
  if (t < 0 || t > 1) return false;
  const double u = (d1Lat * offsetLng - d1Lng * offsetLat) / den;
  if (u < 0 || u > 1) return false;
  // Written only on success; after a false result the caller's value is unchanged.
  if (intersection) *intersection = {p1.latitude + t * d1Lat, p1.longitude + t * d1Lng};
  return true;
}

}  // namespace corvella
