/*
 * Builds the drawn shapes and decides whether a tap lands on one. Polygons, circles and ground
 * overlays are tested on the ground, by the tap's coordinate; a polyline is tested in view points,
 * since its tolerance is a distance on the screen.
 */
#include "platform/mapkit/map_shapes.h"

#include <algorithm>
#include <cmath>

#include "platform/mapkit/map_projection.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella::platform {

namespace {
// How far from a line, in points, a tap still lands on it.
constexpr double kLineTapTolerance = 10;

// The nearest point is p's projection on the line, with t clamped to the segment: for p (13, 4), a
// (0, 0) and b (10, 0), t is 1.3, clamped to 1, and the result is 5. Coinciding ends take t = 0,
// which avoids dividing by zero.
double distanceToSegment(const MapPoint& p, const MapPoint& a, const MapPoint& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  const double t =
      lengthSquared > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0) : 0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}
}  // namespace

std::shared_ptr<Polygon> Polygon::create(MapPath path) {
  std::shared_ptr<Polygon> polygon(new Polygon());
  polygon->setPath(std::move(path));
  return polygon;
}

bool Polygon::containsCoordinate(const LocationCoordinate& coordinate) const {
  const auto outer = path();
  if (!geometryContainsLocation(coordinate, outer)) return false;
  const auto inner = holes();
  return std::none_of(inner.begin(), inner.end(),
                      [&](const MapPath& hole) { return geometryContainsLocation(coordinate, hole); });
}

bool Polygon::isHitBy(const MapPoint&, const LocationCoordinate& coordinate, const MapProjection&) const {
  return containsCoordinate(coordinate);
}

std::shared_ptr<Polyline> Polyline::create(MapPath path) {
  std::shared_ptr<Polyline> polyline(new Polyline());
  polyline->setPath(std::move(path));
  return polyline;
}

bool Polyline::isHitBy(const MapPoint& point, const LocationCoordinate&,
                       const MapProjection& projection) const {
  const auto coordinates = path().coordinates();
  // A stroke 30 points wide reaches 15 from its middle; one 4 wide still reaches 10.
  const double tolerance = std::max(strokeWidth() / 2.0, kLineTapTolerance);
  for (std::size_t i = 0; i < coordinates.size(); ++i) {
    const MapPoint a = projection.pointForCoordinate(coordinates[i]);
    // The last coordinate is paired with itself, so a path of one coordinate can be hit as a
    // point; an empty path is never hit.
    const MapPoint b = i + 1 < coordinates.size() ? projection.pointForCoordinate(coordinates[i + 1]) : a;
    if (distanceToSegment(point, a, b) <= tolerance) return true;
  }
  return false;
}

std::shared_ptr<Circle> Circle::create(const LocationCoordinate& position, double radius) {
  std::shared_ptr<Circle> circle(new Circle());
  circle->setPosition(position);
  circle->setRadius(radius);
  return circle;
}

bool Circle::isHitBy(const MapPoint&, const LocationCoordinate& coordinate, const MapProjection&) const {
  return geometryDistance(position(), coordinate) <= radius();
}

std::shared_ptr<GroundOverlay> GroundOverlay::create(const MapCoordinateBounds& bounds,
                                                     std::shared_ptr<Image> icon) {
  std::shared_ptr<GroundOverlay> overlay(new GroundOverlay());
  overlay->setBounds(bounds);
  overlay->setIcon(std::move(icon));
  // Bounds that are not valid leave the default position. A later setBounds does not move the
  // position, which then has to be set too.
  if (bounds.isValid())
    overlay->setPosition(geometryInterpolate(bounds.southWest(), bounds.northEast(), 0.5));
  return overlay;
}

bool GroundOverlay::isHitBy(const MapPoint&, const LocationCoordinate& coordinate,
                            const MapProjection&) const {
  return bounds().containsCoordinate(coordinate);
}

}  // namespace corvella::platform
