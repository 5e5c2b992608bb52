#pragma once
// The ground a map view shows: the coordinates under the corners of its bounds. "Near"
// is the bottom edge, "far" the top; under a tilted camera the far edge spans more ground.
#include "platform/foundation/export.h"
#include "platform/mapkit/location_coordinate.h"

namespace corvella::platform {

struct CORVELLA_EXPORT VisibleRegion {
  LocationCoordinate nearLeft;
  LocationCoordinate nearRight;
  LocationCoordinate farLeft;
  LocationCoordinate farRight;
  bool operator==(const VisibleRegion&) const = default;
};

}  // namespace corvella::platform
