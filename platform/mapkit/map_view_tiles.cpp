// The map view's tile layers and the pumping of their tiles.
#include <algorithm>

#include "platform/mapkit/map_view.h"

namespace corvella::platform {

std::vector<std::shared_ptr<TileLayer>> MapView::tileLayers() const {
  auto ordered = tileLayers_;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a->zIndex() < b->zIndex(); });
  return ordered;
}

void MapView::attachTileLayer(const std::shared_ptr<TileLayer>& layer) {
  layer->store(layer->map_, self());
  tileLayers_.push_back(layer);
  tileStore_->addLayer(layer.get());
}

void MapView::detachTileLayer(const std::shared_ptr<TileLayer>& layer) {
  layer->store(layer->map_, std::weak_ptr<MapView>());
  tileLayers_.erase(std::remove(tileLayers_.begin(), tileLayers_.end(), layer), tileLayers_.end());
  tileStore_->removeLayer(layer.get());
}

void MapView::forgetTiles(const TileLayer& layer) { tileStore_->forgetTiles(&layer); }

std::vector<ReceivedTile> MapView::receivedTiles(const TileLayer& layer) const {
  return tileStore_->receivedTiles(&layer);
}

std::size_t MapView::pumpTiles() {
  const MapProjection projection = this->projection();
  if (!projection.hasSize()) return 0;
  if (tileStore_->openRound()) {
    postToDelegate(Operation::DidStartTileRendering,
                   [](MapViewDelegate& d, MapView& map) { d.didStartTileRendering(map); });
  }
  std::size_t asked = 0;
  // A layer may answer from inside its request, or change the map's layers; the round
  // stays open until every request is out.
  for (const auto& layer : tileLayers()) {
    const auto wanted = tilesInView(projection, tileZoomFor(camera_.zoom, layer->tileSize()));
    for (auto& receiver : tileStore_->claim(layer.get(), wanted)) {
      const TileCoordinate tile = receiver->tile();
      layer->requestTile(tile.x, tile.y, tile.zoom, std::move(receiver));
      ++asked;
    }
  }
  tileStore_->closeRound();
  return asked;
}

}  // namespace corvella::platform
