#pragma once
// The tiles a map view holds for its tile layers, and the bookkeeping of the requests
// that are out: which tiles are pending, which arrived, and when a round of tile
// rendering has been answered in full. Receivers answer from any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"
#include "platform/mapkit/map_projection.h"
#include "platform/mapkit/tile_layer.h"

namespace corvella::platform {

// The tiles of zoom level `tileZoom` that cover the visible region of the projection.
CORVELLA_EXPORT std::vector<TileCoordinate> tilesInView(const MapProjection& projection,
                                                        std::uint32_t tileZoom);
// The zoom level whose tiles, shown at `tileSize` points, come closest to the camera's zoom.
CORVELLA_EXPORT std::uint32_t tileZoomFor(float cameraZoom, int tileSize);

struct CORVELLA_EXPORT ReceivedTile {
  TileCoordinate tile;
  std::shared_ptr<Image> image;
};

class CORVELLA_EXPORT MapTileStore : public std::enable_shared_from_this<MapTileStore> {
 public:
  // `renderingFinished` runs, on the answering thread, when the last request of a round
  // has been answered.
  explicit MapTileStore(std::function<void()> renderingFinished)
      : renderingFinished_(std::move(renderingFinished)) {}

  // A layer's tiles start empty; forgetting them ignores the answers still out for them.
  void addLayer(const TileLayer* layer);
  void removeLayer(const TileLayer* layer);
  void forgetTiles(const TileLayer* layer);

  // Opens a round of requests (the round is held open until closeRound()); true when no
  // round was running, that is when rendering starts now.
  bool openRound();
  // Marks the tiles of `wanted` that the layer neither holds nor has been asked for as
  // asked for, and gives a receiver for each.
  std::vector<std::shared_ptr<TileReceiver>> claim(const TileLayer* layer,
                                                   const std::vector<TileCoordinate>& wanted);
  // Lets go of the round; it finishes once every answer is in.
  void closeRound();

  std::vector<ReceivedTile> receivedTiles(const TileLayer* layer) const;

 private:
  friend class TileReceiver;
  struct Entry {
    bool pending = true;
    std::shared_ptr<Image> image;
  };
  struct LayerTiles {
    std::uint64_t generation = 0;
    std::map<TileCoordinate, Entry> tiles;
  };
  void answer(const TileLayer* layer, std::uint64_t generation, TileCoordinate tile,
              std::shared_ptr<Image> image);
  // Called with the lock held; true when the round finished.
  bool settleOne() CORVELLA_REQUIRES(mutex_);

  const std::function<void()> renderingFinished_;
  mutable Mutex mutex_;  // layers_, nextGeneration_, outstanding_, rendering_
  std::map<const TileLayer*, LayerTiles> layers_ CORVELLA_GUARDED_BY(mutex_);
  std::uint64_t nextGeneration_ CORVELLA_GUARDED_BY(mutex_) = 1;
  // Answers still out, plus one while a round is held open.
  std::size_t outstanding_ CORVELLA_GUARDED_BY(mutex_) = 0;
  bool rendering_ CORVELLA_GUARDED_BY(mutex_) = false;
};

}  // namespace corvella::platform
