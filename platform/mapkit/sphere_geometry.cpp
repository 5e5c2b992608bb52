#include "platform/mapkit/sphere_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace corvella::platform {

namespace {
constexpr double kDegreesToRadians = std::numbers::pi / 180;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

bool sameCoordinate(const LocationCoordinate& a, const LocationCoordinate& b) {
  return std::fabs(a.latitude - b.latitude) <= kEpsilon && std::fabs(a.longitude - b.longitude) <= kEpsilon;
}

// Longitude difference folded into [-180, 180).
double wrapLongitude(double degrees) {
  double wrapped = std::fmod(degrees + 180, 360.0);
  if (wrapped < 0) wrapped += 360;
  return wrapped - 180;
}

// Whether the great-circle edge a-b crosses the meridian of the point south of it.
// Longitudes are taken relative to the point's; a vertex lying exactly on the meridian
// counts as east of it, so an edge pair passing through that vertex crosses once and
// an edge pair touching it crosses twice or not at all.
bool edgeCrossesMeridianSouthOf(const LocationCoordinate& point, const LocationCoordinate& a,
                                const LocationCoordinate& b) {
  const double relativeA = wrapLongitude(a.longitude - point.longitude);
  const double span = wrapLongitude(b.longitude - a.longitude);  // the edge runs the shorter way
  const double relativeB = relativeA + span;
  const double low = std::min(relativeA, relativeB);
  const double high = std::max(relativeA, relativeB);
  double meridian = 0;  // the point's meridian as seen from this edge's longitudes
  if (high > 180) meridian = 360;
  if (low < -180) meridian = -360;
  if (!(low <= meridian && meridian < high)) return false;
  // An edge spanning exactly half the globe runs over a pole: its course is undefined.
  const double sinSpan = std::sin(span * kDegreesToRadians);
  if (sinSpan == 0) return false;
  // Latitude of the edge's great circle at the point's meridian, as its tangent.
  const double lambdaA = (relativeA - meridian) * kDegreesToRadians;
  const double lambdaB = (relativeB - meridian) * kDegreesToRadians;
  const double tanEdge = (std::tan(a.latitude * kDegreesToRadians) * std::sin(lambdaB) -
                          std::tan(b.latitude * kDegreesToRadians) * std::sin(lambdaA)) /
                         sinSpan;
  return tanEdge < std::tan(point.latitude * kDegreesToRadians);
}

struct Vector3 {
  double x, y, z;
};

Vector3 toVector(const LocationCoordinate& c) {
  const double phi = c.latitude * kDegreesToRadians;
  const double lambda = c.longitude * kDegreesToRadians;
  return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
}

LocationCoordinate toCoordinate(const Vector3& v) {
  return {std::atan2(v.z, std::hypot(v.x, v.y)) / kDegreesToRadians,
          std::atan2(v.y, v.x) / kDegreesToRadians};
}
}  // namespace

bool geometryContainsLocation(const LocationCoordinate& coordinate, const MapPath& ring) {
  const auto& vertices = ring.coordinates();
  if (vertices.empty()) return false;
  bool inside = false;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    if (sameCoordinate(coordinate, vertices[i])) return true;
    const auto& previous = vertices[i == 0 ? vertices.size() - 1 : i - 1];
    if (edgeCrossesMeridianSouthOf(coordinate, previous, vertices[i])) inside = !inside;
  }
  return inside;
}

double geometrySignedArea(const MapPath& ring) {
  const auto& vertices = ring.coordinates();
  if (vertices.size() < 3) return 0;
  // Sum over the edges of the signed area of the spherical triangle each edge makes with
  // the south pole; the ring closes from its last vertex to its first.
  double sum = 0;
  const LocationCoordinate* previous = &vertices.back();
  for (const auto& current : vertices) {
    const double tanPrevious = std::tan((std::numbers::pi / 2 - previous->latitude * kDegreesToRadians) / 2);
    const double tanCurrent = std::tan((std::numbers::pi / 2 - current.latitude * kDegreesToRadians) / 2);
    const double t = tanPrevious * tanCurrent;
    const double deltaLambda = (current.longitude - previous->longitude) * kDegreesToRadians;
    sum += 2 * std::atan2(t * std::sin(deltaLambda), 1 + t * std::cos(deltaLambda));
    previous = &current;
  }
  return sum * kSphereRadiusMeters * kSphereRadiusMeters;
}

double geometryArea(const MapPath& ring) { return std::fabs(geometrySignedArea(ring)); }

double geometryDistance(const LocationCoordinate& from, const LocationCoordinate& to) {
  const double phi1 = from.latitude * kDegreesToRadians;
  const double phi2 = to.latitude * kDegreesToRadians;
  const double sinHalfPhi = std::sin((phi2 - phi1) / 2);
  const double sinHalfLambda = std::sin((to.longitude - from.longitude) * kDegreesToRadians / 2);
  const double h = sinHalfPhi * sinHalfPhi + std::cos(phi1) * std::cos(phi2) * sinHalfLambda * sinHalfLambda;
  return 2 * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0))) * kSphereRadiusMeters;
}

double geometryLength(const MapPath& path) {
  const auto& coordinates = path.coordinates();
  double length = 0;
  for (std::size_t i = 1; i < coordinates.size(); ++i)
    length += geometryDistance(coordinates[i - 1], coordinates[i]);
  return length;
}

double geometryHeading(const LocationCoordinate& from, const LocationCoordinate& to) {
  const double phi1 = from.latitude * kDegreesToRadians;
  const double phi2 = to.latitude * kDegreesToRadians;
  const double deltaLambda = (to.longitude - from.longitude) * kDegreesToRadians;
  const double theta =
      std::atan2(std::sin(deltaLambda) * std::cos(phi2),
                 std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(deltaLambda));
  const double degrees = std::fmod(theta / kDegreesToRadians + 360, 360.0);
  return degrees >= 360 ? 0 : degrees;
}

LocationCoordinate geometryOffset(const LocationCoordinate& from, double distance, double heading) {
  const double delta = distance / kSphereRadiusMeters;
  const double theta = heading * kDegreesToRadians;
  const double phi1 = from.latitude * kDegreesToRadians;
  const double sinPhi2 = std::clamp(
      std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta), -1.0, 1.0);
  const double lambda = std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                   std::cos(delta) - std::sin(phi1) * sinPhi2);
  return {std::asin(sinPhi2) / kDegreesToRadians, wrapLongitude(from.longitude + lambda / kDegreesToRadians)};
}

MapPoint geometryProject(const LocationCoordinate& coordinate) {
  const double phi = coordinate.latitude * kDegreesToRadians;
  return {coordinate.longitude / 180, std::atanh(std::sin(phi)) / std::numbers::pi};
}

LocationCoordinate geometryUnproject(const MapPoint& point) {
  const double phi = 2 * std::atan(std::exp(point.y * std::numbers::pi)) - std::numbers::pi / 2;
  return {phi / kDegreesToRadians, point.x * 180};
}

LocationCoordinate geometryInterpolate(const LocationCoordinate& from, const LocationCoordinate& to,
                                       double fraction) {
  const Vector3 a = toVector(from);
  const Vector3 b = toVector(to);
  const double cosAngle = std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0, 1.0);
  const double angle = std::acos(cosAngle);
  const double sinAngle = std::sin(angle);
  double weightA = 1 - fraction;
  double weightB = fraction;
  // Spherical interpolation; for (nearly) equal points the straight chord, normalised
  // below, is the same arc to within rounding.
  if (sinAngle > 1e-12) {
    weightA = std::sin((1 - fraction) * angle) / sinAngle;
    weightB = std::sin(fraction * angle) / sinAngle;
  }
  const Vector3 v{weightA * a.x + weightB * b.x, weightA * a.y + weightB * b.y,
                  weightA * a.z + weightB * b.z};
  if (std::hypot(v.x, v.y, v.z) == 0) return from;  // antipodes: no single great circle
  return toCoordinate(v);
}

}  // namespace corvella::platform
