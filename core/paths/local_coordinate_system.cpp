/*
 * Converts between coordinates and flat metres by scaling the offset from the origin with two
 * factors fixed at the origin's latitude.
 */
#include "core/paths/local_coordinate_system.h"

namespace CRCommon {

LocalCoordinateSystem::LocalCoordinateSystem(const Coordinate& origin)
    : ruler(origin.lat, cheap_ruler::CheapRuler::Unit::Metres), origin(origin.lng, origin.lat) {}

MetricPoint LocalCoordinateSystem::toMetric(const Coordinate& coordinate) const {
  return {(coordinate.lng - origin.x()) * ruler.xFactor, (coordinate.lat - origin.y()) * ruler.yFactor};
}

Coordinate LocalCoordinateSystem::toCoordinate(const MetricPoint& point) const {
  // Coordinate takes latitude first, so y comes before x.
  return {point.y() / ruler.yFactor + origin.y(), point.x() / ruler.xFactor + origin.x()};
}

}  // namespace CRCommon
