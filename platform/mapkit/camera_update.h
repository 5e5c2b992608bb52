#pragma once
// A change of the camera worked out against a map view when it is applied: the camera
// that shows bounds inside edge insets (north up, looking straight down).
#include <optional>

#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/mapkit/camera_position.h"
#include "platform/mapkit/map_coordinate_bounds.h"

namespace corvella::platform {

class MapView;

class CORVELLA_EXPORT CameraUpdate {
 public:
  // The same inset, in points, on all four sides.
  static CameraUpdate fitBounds(const MapCoordinateBounds& bounds, double padding);
  static CameraUpdate fitBounds(const MapCoordinateBounds& bounds, const EdgeInsets& insets);

  // The camera the update gives on `map`; none when it cannot be worked out there
  // (empty bounds, or no room left inside the insets).
  std::optional<CameraPosition> cameraFor(const MapView& map) const;

 private:
  CameraUpdate(const MapCoordinateBounds& bounds, const EdgeInsets& insets)
      : bounds_(bounds), insets_(insets) {}
  MapCoordinateBounds bounds_;
  EdgeInsets insets_;
};

}  // namespace corvella::platform
