#include "platform/mapkit/tile_layer.h"

#include "platform/mapkit/map_view.h"

namespace corvella::platform {

std::shared_ptr<MapView> TileLayer::map() const {
  std::lock_guard lock(mutex_);
  return map_.lock();
}

void TileLayer::setMap(const std::shared_ptr<MapView>& map) {
  const auto current = this->map();
  if (current == map) return;
  const auto self = shared_from_this();
  if (current) current->detachTileLayer(self);
  if (map) map->attachTileLayer(self);
}

int TileLayer::tileSize() const {
  std::lock_guard lock(mutex_);
  return tileSize_;
}

void TileLayer::setTileSize(int points) {
  if (points < 1) return;
  std::lock_guard lock(mutex_);
  tileSize_ = points;
}

int TileLayer::zIndex() const {
  std::lock_guard lock(mutex_);
  return zIndex_;
}

void TileLayer::setZIndex(int zIndex) {
  std::lock_guard lock(mutex_);
  zIndex_ = zIndex;
}

float TileLayer::opacity() const {
  std::lock_guard lock(mutex_);
  return opacity_;
}

void TileLayer::setOpacity(float opacity) {
  std::lock_guard lock(mutex_);
  opacity_ = opacity;
}

void TileLayer::clearTileCache() {
  if (const auto current = map()) current->forgetTiles(*this);
}

}  // namespace corvella::platform
