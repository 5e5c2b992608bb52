#include "map/control/HXCoordinateBoundsExtensions.h"

#include <algorithm>

#include "platform/mapkit/sphere_geometry.h"

namespace corvella {

namespace {

// Whether the box's longitudes (crossing the 180th meridian or not) take in `longitude`.
bool spansLongitude(const platform::MapCoordinateBounds& box, double longitude) {
  return box.containsCoordinate({box.southWest().latitude, longitude});
}

}  // namespace

double hx_area(const platform::MapCoordinateBounds& bounds) {
  if (!bounds.isValid()) return 0;
  const auto northEast = bounds.northEast();
  const auto southWest = bounds.southWest();
  return platform::geometryArea({southWest,
                                 {northEast.latitude, southWest.longitude},
                                 northEast,
                                 {southWest.latitude, northEast.longitude}});
}

std::optional<platform::MapCoordinateBounds> hx_intersectWith(const platform::MapCoordinateBounds& bounds,
                                                              const platform::MapCoordinateBounds& other) {
  if (!bounds.intersectsBounds(other)) return std::nullopt;
  // The shared longitudes start at the west edge that lies inside the other box and end at
  // the east edge that does.
  const double west = spansLongitude(bounds, other.southWest().longitude) ? other.southWest().longitude
                                                                          : bounds.southWest().longitude;
  const double east = spansLongitude(bounds, other.northEast().longitude) ? other.northEast().longitude
                                                                          : bounds.northEast().longitude;
  const platform::MapCoordinateBounds shared(
      {std::max(bounds.southWest().latitude, other.southWest().latitude), west},
      {std::min(bounds.northEast().latitude, other.northEast().latitude), east});
  if (!shared.isValid()) return std::nullopt;
  return shared;
}

}  // namespace corvella
