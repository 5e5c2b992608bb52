/*
 * Moves a layer between map views and clears its tiles by calling the view concerned.
 */
#include "platform/mapkit/tile_layer.h"

#include "platform/mapkit/map_view.h"

namespace corvella::platform {

void TileLayer::setMap(const std::shared_ptr<MapView>& map) {
  const auto current = this->map();
  if (current == map) return;
  // Keeps the layer alive through the detach; it must already be owned by a shared_ptr.
  const auto self = shared_from_this();
  if (current) current->detachTileLayer(self);
  if (map) map->attachTileLayer(self);
}

void TileLayer::clearTileCache() {
  if (const auto current = map()) current->forgetTiles(*this);
}

}  // namespace corvella::platform
