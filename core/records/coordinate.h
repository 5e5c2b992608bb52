#pragma once
// Geographic coordinates and boxes of the location core.
#include <cmath>
#include <limits>

#include "platform/foundation/export.h"

namespace CRCommon {

// The double-precision machine epsilon: coordinates within it of each other are equal.
inline constexpr double kCoordinateEpsilon = std::numeric_limits<double>::epsilon();

struct CORVELLA_EXPORT Coordinate {
  double lat = 0;  // latitude in degrees
  double lng = 0;  // longitude in degrees

  // Both components within the epsilon of 0: "no point" in queries and filters.
  bool isZero() const { return std::fabs(lat) <= kCoordinateEpsilon && std::fabs(lng) <= kCoordinateEpsilon; }
  bool operator==(const Coordinate&) const = default;
};

struct CORVELLA_EXPORT CoordinateBounds {
  Coordinate northeast;
  Coordinate southwest;

  // A north-east corner at (0, 0) stands for no spatial restriction.
  bool isUnset() const { return northeast.isZero(); }
  bool operator==(const CoordinateBounds&) const = default;
};

}  // namespace CRCommon
