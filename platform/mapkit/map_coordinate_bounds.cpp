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

MapCoordinateBounds::MapCoordinateBounds(const VisibleRegion& region)
    : MapCoordinateBounds(MapPath{region.nearLeft, region.nearRight, region.farRight, region.farLeft}) {}

double MapCoordinateBounds::longitudeSpan() const {
  return west_ <= east_ ? east_ - west_ : east_ - west_ + 360;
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

MapCoordinateBounds MapCoordinateBounds::including(const MapCoordinateBounds& other) const {
  if (!other.valid_) return *this;
  if (!valid_) return other;
  MapCoordinateBounds grown = *this;
  grown.south_ = std::min(south_, other.south_);
  grown.north_ = std::max(north_, other.north_);
  // Each box's longitudes run eastward from its west edge over its span. Starting at
  // either box's west edge, the interval reaching the farther of the two east edges holds
  // both boxes; the shorter of the two wins, on a tie the one starting at this box.
  const double span = longitudeSpan();
  const double otherSpan = other.longitudeSpan();
  const double fromThis = std::max(span, eastwardSpan(west_, other.west_) + otherSpan);
  const double fromOther = std::max(otherSpan, eastwardSpan(other.west_, west_) + span);
  const double newWest = fromThis <= fromOther ? west_ : other.west_;
  const double newSpan = std::min(fromThis, fromOther);
  if (newSpan >= 360) {
    grown.west_ = -180;
    grown.east_ = 180;
    return grown;
  }
  double newEast = newWest + newSpan;
  if (newEast > 180) newEast -= 360;
  grown.west_ = newWest;
  grown.east_ = newEast;
  return grown;
}

bool MapCoordinateBounds::intersectsBounds(const MapCoordinateBounds& other) const {
  if (!valid_ || !other.valid_) return false;
  if (south_ > other.north_ || other.south_ > north_) return false;
  return eastwardSpan(west_, other.west_) <= longitudeSpan() ||
         eastwardSpan(other.west_, west_) <= other.longitudeSpan();
}

}  // namespace corvella::platform
