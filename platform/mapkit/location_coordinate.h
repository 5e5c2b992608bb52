#pragma once
// The platform's geographic coordinate and the location services' distance along the
// Earth's surface.
#include <cmath>
#include <limits>

#include "platform/foundation/export.h"

namespace corvella::platform {

// A coordinate of the platform: latitude and longitude in degrees, in this order.
struct CORVELLA_EXPORT LocationCoordinate {
  double latitude = 0;
  double longitude = 0;
  bool operator==(const LocationCoordinate&) const = default;
};

// The coordinate location services use for "no coordinate".
inline constexpr LocationCoordinate kLocationCoordinateInvalid{-180, -180};

// The largest distance value location services report (used for "not measured").
inline constexpr double kLocationDistanceMax = std::numeric_limits<double>::max();

// Latitude within [-90, 90] and longitude within [-180, 180].
inline bool isValidLocationCoordinate(const LocationCoordinate& c) {
  return std::fabs(c.latitude) <= 90 && std::fabs(c.longitude) <= 180;
}

// The geodesic distance in metres between two coordinates on the WGS 84 ellipsoid
// (shortest path along the Earth's surface).
CORVELLA_EXPORT double locationDistance(const LocationCoordinate& from, const LocationCoordinate& to);

}  // namespace corvella::platform
