/*
 * Carries bounds and insets unchanged to the map view's cameraForBounds, so empty bounds or
 * oversized insets pass the factories and show only in cameraFor's empty result.
 */
#include "platform/mapkit/camera_update.h"

#include "platform/mapkit/map_view.h"

namespace corvella::platform {

CameraUpdate CameraUpdate::fitBounds(const MapCoordinateBounds& bounds, double padding) {
  return {bounds, {padding, padding, padding, padding}};
}

CameraUpdate CameraUpdate::fitBounds(const MapCoordinateBounds& bounds, const EdgeInsets& insets) {
  return {bounds, insets};
}

std::optional<CameraPosition> CameraUpdate::cameraFor(const MapView& map) const {
  return map.cameraForBounds(bounds_, insets_);
}

}  // namespace corvella::platform
