#pragma once
// A base-map layer from an outside tile service, by layer name, for an application that
// lays a base map of its own under the floor plans. The three names of HXLayerType go to
// the base-map tile servers, taken in turn (server 1 first, then 2 to 10, then 0, and
// round again); any other name goes to a second tile store. Both addresses are settings
// of the build (CORVELLA_BASEMAP_TILE_SERVER_URL, CORVELLA_BASEMAP_TILE_STORE_URL).
//
// The floor tile layer (HXFloorTileLayer) derives from it. Nothing in the SDK makes a
// base-map layer itself.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"
#include "platform/mapkit/map_view.h"
#include "platform/mapkit/tile_layer.h"

namespace corvella {

class CORVELLA_EXPORT HXOnlineTileLayer {
 public:
  // A layer of that name whose kit layer (a URL tile layer) fetches each tile from
  // getTileUrl.
  static std::shared_ptr<HXOnlineTileLayer> initWithLayer(const std::string& layerType);
  virtual ~HXOnlineTileLayer();
  HXOnlineTileLayer(const HXOnlineTileLayer&) = delete;
  HXOnlineTileLayer& operator=(const HXOnlineTileLayer&) = delete;

  // The address of tile (x, y) at `zoom`. For a base-map layer never none; each call for
  // one of HXLayerType's names moves on to the next server. Safe from any thread.
  virtual std::optional<std::string> getTileUrl(std::uint64_t zoom, std::uint64_t x, std::uint64_t y);

  // Attaches the kit layer to `map`; none detaches it. Main thread.
  void addToMap(const std::shared_ptr<platform::MapView>& map);

  std::shared_ptr<platform::TileLayer> layer() const;
  void setLayer(std::shared_ptr<platform::TileLayer> layer);
  std::string layerType() const;
  void setLayerType(std::string layerType);
  // The number of the base-map server asked last (0 before the first).
  std::int32_t balancingIndex() const { return balancingIndex_.load(); }

 protected:
  HXOnlineTileLayer(std::string layerType, std::shared_ptr<platform::TileLayer> layer)
      : layer_(std::move(layer)), layerType_(std::move(layerType)) {}

 private:
  std::atomic<std::int32_t> balancingIndex_ = 0;
  mutable platform::Mutex mutex_;  // the fields below
  std::shared_ptr<platform::TileLayer> layer_ CORVELLA_GUARDED_BY(mutex_);
  std::string layerType_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
