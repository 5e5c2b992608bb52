/*
 * Moves an overlay from one map view to another.
 */
#include "platform/mapkit/map_overlay.h"

#include "platform/mapkit/map_view.h"

namespace corvella::platform {

void Overlay::setMap(const std::shared_ptr<MapView>& map) {
  const auto current = this->map();
  if (current == map) return;
  // Keeps the overlay alive should the old map hold its last other reference.
  const auto self = shared_from_this();
  if (current) current->detachOverlay(self);
  if (map) map->attachOverlay(self);
}

}  // namespace corvella::platform
