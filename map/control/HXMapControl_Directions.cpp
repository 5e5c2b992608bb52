// The map control keeps the route leg the directions renderer draws, so that the marker
// redraw can let markers yield to its line.
#include "map/control/HXMapControl.h"
#include "map/directions/HXDirectionsRenderer.h"

namespace corvella {

// Follows the directions renderer through its started and stopped notifications and redraws the
// markers when the drawn leg is set or cleared. Registration uses shared_from_this, so a shared
// pointer must already own the control.
void HXMapControl::observeDirectionsRendering() {
  auto& center = platform::NotificationCenter::defaultCenter();
  const auto self = shared_from_this();
  observations_.push_back(center.addObserver<HXMapControl>(self, kHXDirectionsRenderingStartedNotification,
                                                           &HXMapControl::directionsRenderingStarted));
  observations_.push_back(center.addObserver<HXMapControl>(self, kHXDirectionsRenderingStoppedNotification,
                                                           &HXMapControl::directionsRenderingStopped));
}

void HXMapControl::directionsRenderingStarted(const platform::Notification& notification) {
  const auto renderer = notification.objectAs<HXDirectionsRenderer>();
  currentDirectionsRenderer_ = renderer;
  if (!renderer) return;
  const auto route = renderer->route();
  const std::int64_t index = renderer->routeLegIndex();
  // A negative index, or one equal to the number of legs, gives no leg instead of reading past the
  // list: with three legs, 0 to 2 are accepted.
  const bool inRange = route && index >= 0 && static_cast<std::uint64_t>(index) < route->legs().size();
  setCurrentlyRenderedRouteLeg(inRange ? route->legs()[static_cast<std::size_t>(index)] : nullptr);
  redrawMarkerIcons();
}

void HXMapControl::directionsRenderingStopped(const platform::Notification& notification) {
  const auto current = currentDirectionsRenderer_.lock();
  // A stop sent by another renderer than the current one must not clear the leg still being drawn.
  if (!current || platform::ObjectId(current) != notification.sender) return;
  setCurrentlyRenderedRouteLeg(nullptr);
  redrawMarkerIcons();
}

}  // namespace corvella
