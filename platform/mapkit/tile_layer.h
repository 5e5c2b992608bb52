#pragma once
// Tile layers: images laid over the map in squares of the Web Mercator tiling. At zoom z
// the world is 2^z tiles wide and high; tile (0, 0) is the north-west corner.
//
// A layer answers each request for a tile through the receiver handed with it, at once or
// later, from any thread. The map view asks when its tiles are pumped (MapView::pumpTiles)
// and keeps what it received until the layer's tile cache is cleared or the layer leaves
// the map.
#include <atomic>
#include <compare>
#include <cstdint>
#include <memory>

#include "platform/foundation/export.h"
#include "platform/graphics/image.h"
#include "platform/mapkit/guarded_fields.h"

namespace corvella::platform {

class MapView;
class MapTileStore;
class TileLayer;

struct CORVELLA_EXPORT TileCoordinate {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t zoom = 0;
  auto operator<=>(const TileCoordinate&) const = default;
};

// The answer to one tile request. Only its first call counts; a receiver dropped without
// an answer answers "no tile".
class CORVELLA_EXPORT TileReceiver {
 public:
  ~TileReceiver();
  TileReceiver(const TileReceiver&) = delete;
  TileReceiver& operator=(const TileReceiver&) = delete;

  // Hands over the image of tile (x, y, zoom), or none when there is no tile there. A call
  // for another tile than the one asked for is ignored.
  void receiveTile(std::uint32_t x, std::uint32_t y, std::uint32_t zoom, std::shared_ptr<Image> image);
  // The tile asked for.
  const TileCoordinate& tile() const { return tile_; }

 private:
  friend class MapTileStore;
  TileReceiver(std::weak_ptr<MapTileStore> store, const TileLayer* layer, std::uint64_t generation,
               TileCoordinate tile)
      : store_(std::move(store)), layer_(layer), generation_(generation), tile_(tile) {}
  void answer(std::shared_ptr<Image> image);

  std::weak_ptr<MapTileStore> store_;
  const TileLayer* layer_;
  std::uint64_t generation_;
  TileCoordinate tile_;
  std::atomic<bool> answered_ = false;
};

class CORVELLA_EXPORT TileLayer : public std::enable_shared_from_this<TileLayer>, protected GuardedFields {
 public:
  static constexpr int kDefaultTileSize = 256;

  virtual ~TileLayer() = default;
  TileLayer(const TileLayer&) = delete;
  TileLayer& operator=(const TileLayer&) = delete;

  // The map view the layer is on, or none.
  std::shared_ptr<MapView> map() const { return locked(map_).lock(); }
  // Attaches the layer to `map` (none: detaches it and drops its tiles). Main thread.
  void setMap(const std::shared_ptr<MapView>& map);

  // The size in points at which a tile is shown; the map asks for tiles of the zoom that
  // shows them closest to it. 256 by default; values below 1 are ignored.
  int tileSize() const { return locked(tileSize_); }
  void setTileSize(int points) {
    if (points >= 1) store(tileSize_, points);
  }
  // Layers with a higher z-index are drawn over lower ones.
  int zIndex() const { return locked(zIndex_); }
  void setZIndex(int zIndex) { store(zIndex_, zIndex); }
  float opacity() const { return locked(opacity_); }
  void setOpacity(float opacity) { store(opacity_, opacity); }

  // Makes the map forget the tiles it received from this layer, so that it asks for them
  // again at the next pump. Main thread.
  void clearTileCache();

  // Asks for one tile. The layer answers through the receiver exactly once, from any
  // thread, at once or later; it must not wait here for the answer.
  virtual void requestTile(std::uint32_t x, std::uint32_t y, std::uint32_t zoom,
                           std::shared_ptr<TileReceiver> receiver) = 0;

 protected:
  TileLayer() = default;

 private:
  friend class MapView;
  std::weak_ptr<MapView> map_;
  int tileSize_ = kDefaultTileSize;
  int zIndex_ = 0;
  float opacity_ = 1;
};

}  // namespace corvella::platform
