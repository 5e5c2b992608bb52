/*
 * Turns a layer name and tile coordinates into a web address, and gives the kit's URL tile layer a
 * callback that asks for one. The name is read at each call, so a change through setLayerType()
 * counts from the next address on. Name and kit layer are copied out under one mutex, while the
 * server counter is a separate atomic.
 */
#include "map/tiles/HXOnlineTileLayer.h"

#include "corvella_build_config.h"
#include "map/tiles/HXLayerType.h"
#include "platform/foundation/text.h"
#include "platform/mapkit/url_tile_layer.h"
#include "platform/net/url_text.h"

namespace corvella {

namespace {

constexpr std::int32_t kLastServer = 10;

// The match is exact, letter case included: "Roadmap" would go to the tile store.
bool isBaseMapType(const std::string& layerType) {
  return layerType == HXLayerType::NORMAL() || layerType == HXLayerType::SATELLITE() ||
         layerType == HXLayerType::HYBRID();
}

}  // namespace

std::shared_ptr<HXOnlineTileLayer> HXOnlineTileLayer::initWithLayer(const std::string& layerType) {
  std::shared_ptr<HXOnlineTileLayer> layer(new HXOnlineTileLayer(layerType, nullptr));
  // The layer owns the kit layer, which holds the callback, so a strong pointer here would form a
  // cycle that is never freed. Once the layer is gone, the callback gives no address.
  std::weak_ptr<HXOnlineTileLayer> weak = layer;
  layer->setLayer(platform::UrlTileLayer::create(
      [weak](std::uint32_t x, std::uint32_t y, std::uint32_t zoom) -> std::optional<std::string> {
        const auto self = weak.lock();
        return self ? self->getTileUrl(zoom, x, y) : std::nullopt;
      }));
  return layer;
}

HXOnlineTileLayer::~HXOnlineTileLayer() = default;

std::optional<std::string> HXOnlineTileLayer::getTileUrl(std::uint64_t zoom, std::uint64_t x,
                                                         std::uint64_t y) {
  const std::string type = layerType();
  const std::string numbers =
      "z=" + std::to_string(zoom) + "&x=" + std::to_string(x) + "&y=" + std::to_string(y);
  if (isBaseMapType(type)) {
    // A failed exchange reloads `server`, and the step is worked out again, so calls made at once
    // take separate turns: from 4, two threads get 5 and 6.
    std::int32_t server = balancingIndex_.load();
    std::int32_t next = 0;
    do {
      next = server < kLastServer ? server + 1 : 0;
    } while (!balancingIndex_.compare_exchange_weak(server, next));
    const std::string host =
        platform::replacingOccurrences(CORVELLA_BUILD_BASEMAP_TILE_SERVER_URL, "{n}", std::to_string(next));
    return host + "/REST/MapTile.aspx?mt=" + type + "&" + numbers;
  }
  // Any other name is the application's own: it stays one segment of the path.
  return std::string(CORVELLA_BUILD_BASEMAP_TILE_STORE_URL) + "/tiles/" +
         platform::percentEncodeComponent(type) + "/z" + std::to_string(zoom) + "/x" + std::to_string(x) +
         "/y" + std::to_string(y) + ".png";
}

void HXOnlineTileLayer::addToMap(const std::shared_ptr<platform::MapView>& map) {
  if (const auto kit = layer()) kit->setMap(map);
}

std::shared_ptr<platform::TileLayer> HXOnlineTileLayer::layer() const {
  platform::MutexLock lock(mutex_);
  return layer_;
}

void HXOnlineTileLayer::setLayer(std::shared_ptr<platform::TileLayer> layer) {
  platform::MutexLock lock(mutex_);
  layer_ = std::move(layer);
}

std::string HXOnlineTileLayer::layerType() const {
  platform::MutexLock lock(mutex_);
  return layerType_;
}

void HXOnlineTileLayer::setLayerType(std::string layerType) {
  platform::MutexLock lock(mutex_);
  layerType_ = std::move(layerType);
}

}  // namespace corvella
