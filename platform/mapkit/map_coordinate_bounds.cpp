#include "platform/mapkit/map_coordinate_bounds.h"

#include <algorithm>
#include <cmath>

namespace corvella::platform {

namespace {
// Degrees eastward from `from` to `to`, in [0, 360).
double eastwardSpan(double from, double to) {
  const double span = std::fmod(to - from, 360.0);
  return span < 0 ? span + 360 : span;
}
}  // namespace

MapCoordinateBounds::MapCoordinateBounds(const LocationCoordinate& corner,
                                         const LocationCoordinate& otherCorner)
    : MapCoordinateBounds(MapCoordinateBounds().including(corner).including(otherCorner)) {}

MapCoordinateBounds::MapCoordinateBounds(const MapPath& path) {
  for (const auto& coordinate : path.coordinates()) *this = including(coordinate);
}

bool MapCoordinateBounds::containsLongitude(double longitude) const {
  if (west_ <= east_) return west_ <= longitude && longitude <= east_;
  return longitude >= west_ || longitude <= east_;
}

bool MapCoordinateBounds::containsCoordinate(const LocationCoordinate& coordinate) const {
  return valid_ && south_ <= coordinate.latitude && coordinate.latitude <= north_ &&
         containsLongitude(coordinate.longitude);
}

MapCoordinateBounds MapCoordinateBounds::including(const LocationCoordinate& coordinate) const {
  MapCoordinateBounds grown = *this;
  if (!valid_) {
    grown.valid_ = true;
    grown.north_ = grown.south_ = coordinate.latitude;
    grown.east_ = grown.west_ = coordinate.longitude;
    return grown;
  }
  grown.south_ = std::min(south_, coordinate.latitude);
  grown.north_ = std::max(north_, coordinate.latitude);
  if (!containsLongitude(coordinate.longitude)) {
    // Grow towards whichever side needs the smaller span; on a tie, eastward.
    if (eastwardSpan(east_, coordinate.longitude) <= eastwardSpan(coordinate.longitude, west_)) {
      grown.east_ = coordinate.longitude;
    } else {
      grown.west_ = coordinate.longitude;
    }
  }
  return grown;
}

}  // namespace corvella::platform
