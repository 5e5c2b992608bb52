/*
 * Converts points, extents and floor numbers into the location core's value types, with pure
 * functions that keep no state.
 */
#include "Private/data/locations/HXCoreGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvella {

CRCommon::Geometry crGeometry(const HXGeometry& point) {
  CRCommon::Coordinate position;
  const auto& coordinates = point.coordinates();
  if (coordinates.is_array() && coordinates.size() >= 2 && coordinates[0].is_number() &&
      coordinates[1].is_number()) {
    // The record lists longitude first and the core takes latitude first, so [12.5, 55.7] becomes
    // latitude 55.7, longitude 12.5.
    position = {coordinates[1].get<double>(), coordinates[0].get<double>()};
  }
  return {position, {position, position}};
}

CRCommon::CoordinateBounds crBounds(const HXMapExtend& extent) {
  return {{extent.north(), extent.east()}, {extent.south(), extent.west()}};
}

float crAltitude(double floor) {
  if (std::isnan(floor)) return std::numeric_limits<float>::quiet_NaN();
  constexpr double kLargest = std::numeric_limits<float>::max();
  // 1e300 and infinity both end at the largest float.
  return static_cast<float>(std::clamp(floor, -kLargest, kLargest));
}

}  // namespace corvella
