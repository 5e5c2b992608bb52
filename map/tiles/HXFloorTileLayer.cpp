/*
 * Serves tile addresses for one floor by passing template, floor and coordinates to an
 * HXFloorTileUrl, and sets the drawing layer's tile size when a template arrives. A new template
 * or floor is stored first and then filled through parseUrl(). A style set with setLayerType()
 * reaches the addresses only at the next fill.
 */
#include "map/tiles/HXFloorTileLayer.h"

#include <algorithm>
#include <limits>

#include "Private/data/caches/HXFloorTileSize.h"
#include "map/internal/HXFloorTileUrl.h"

namespace corvella {

std::int64_t HXFloorTileLayer::tileSize() { return HXFloorTileSize::tileSize(); }

void HXFloorTileLayer::setTileSize(std::int64_t size) {
  // The store takes an int, so a wider value is pinned to the int range rather than cut to its low
  // bits: 4294967808 becomes 2147483647, where a bare cast would give 512.
  HXFloorTileSize::setTileSize(static_cast<int>(
      std::clamp<std::int64_t>(size, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
}

HXFloorTileLayer::HXFloorTileLayer(std::string style, std::shared_ptr<HXFloor> floor,
                                   std::shared_ptr<HXPersistentCacheGMSTileLayer> layer)
    : HXOnlineTileLayer(std::move(style), std::move(layer)),
      urls_(std::make_unique<HXFloorTileUrl>(std::move(floor))) {}

HXFloorTileLayer::~HXFloorTileLayer() = default;

std::shared_ptr<HXFloorTileLayer> HXFloorTileLayer::initWithVenue(const std::shared_ptr<HXVenue>& venue,
                                                                  const std::shared_ptr<HXFloor>& floor) {
  std::shared_ptr<HXFloorTileLayer> layer(
      new HXFloorTileLayer(venue ? HXFloorTileUrl::styleFolder(*venue, floor.get()) : std::string(), floor,
                           HXPersistentCacheGMSTileLayer::initWithVenue(venue, floor)));
  // This runs after construction because it also hands the tile size to the drawing layer, which
  // the base class must hold by then.
  layer->setUrlTemplate(venue ? venue->tilesUrl() : std::string());
  return layer;
}

void HXFloorTileLayer::setUrlTemplate(std::string urlTemplate) {
  const int size = urls_->setUrlTemplate(std::move(urlTemplate));
  if (const auto drawing = layer()) drawing->setTileSize(size);
  parseUrl();
}

std::string HXFloorTileLayer::urlTemplate() const { return urls_->urlTemplate(); }

void HXFloorTileLayer::setFloor(std::shared_ptr<HXFloor> floor) {
  urls_->setFloor(std::move(floor));
  parseUrl();
}

std::shared_ptr<HXFloor> HXFloorTileLayer::floor() const { return urls_->floor(); }

void HXFloorTileLayer::parseUrl() { urls_->fill(layerType()); }

std::optional<std::string> HXFloorTileLayer::getTileUrl(std::uint64_t zoom, std::uint64_t x,
                                                        std::uint64_t y) {
  return urls_->tileUrl(zoom, x, y);
}

}  // namespace corvella
