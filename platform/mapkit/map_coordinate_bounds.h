#pragma once
// A latitude/longitude box of the map view kit. Its west edge may lie east of its east
// edge: the box then crosses the 180th meridian.
#include "platform/foundation/export.h"
#include "platform/mapkit/location_coordinate.h"
#include "platform/mapkit/map_path.h"
#include "platform/mapkit/visible_region.h"

namespace corvella::platform {

class CORVELLA_EXPORT MapCoordinateBounds {
 public:
  // Empty bounds: hold nothing and are not valid.
  MapCoordinateBounds() = default;
  // The smallest box holding both corners (crossing the 180th meridian when that is
  // the shorter way round).
  MapCoordinateBounds(const LocationCoordinate& corner, const LocationCoordinate& otherCorner);
  // The box grown coordinate by coordinate over the path; empty for an empty path.
  explicit MapCoordinateBounds(const MapPath& path);
  // The box around the region's four corners.
  explicit MapCoordinateBounds(const VisibleRegion& region);

  bool isValid() const { return valid_; }
  LocationCoordinate northEast() const { return {north_, east_}; }
  LocationCoordinate southWest() const { return {south_, west_}; }

  // These bounds grown by the least longitude span that takes in the coordinate.
  MapCoordinateBounds including(const LocationCoordinate& coordinate) const;
  // The smallest box holding both boxes (empty bounds add nothing).
  MapCoordinateBounds including(const MapCoordinateBounds& other) const;
  bool containsCoordinate(const LocationCoordinate& coordinate) const;
  // Whether the two boxes share at least one coordinate (touching edges count); never
  // for empty bounds.
  bool intersectsBounds(const MapCoordinateBounds& other) const;

 private:
  bool containsLongitude(double longitude) const;
  // Degrees from the west edge eastward to the east edge, within [0, 360].
  double longitudeSpan() const;

  bool valid_ = false;
  double north_ = 0;
  double east_ = 0;
  double south_ = 0;
  double west_ = 0;
};

}  // namespace corvella::platform
