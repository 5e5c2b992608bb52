#pragma once
// Where a map view's camera looks: the coordinate at the centre of its view, the zoom
// (the world is 256 x 2^zoom points wide), the bearing (degrees clockwise from north
// toward which the top of the view points) and the viewing angle (degrees away from
// looking straight down).
#include "platform/foundation/export.h"
#include "platform/mapkit/location_coordinate.h"

namespace corvella::platform {

struct CORVELLA_EXPORT CameraPosition {
  LocationCoordinate target;
  float zoom = 0;
  double bearing = 0;
  double viewingAngle = 0;
  bool operator==(const CameraPosition&) const = default;
};

}  // namespace corvella::platform
