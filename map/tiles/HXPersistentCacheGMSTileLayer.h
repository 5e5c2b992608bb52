#pragma once
// The layer the map shows for one floor of one venue: the floor plan as raster tiles
// laid over the map view. Each tile comes from the tile cache's stored file first, then
// from the tiles in the application's resources, then (online, under the Online tile
// strategy) from the venue's tile server, and a downloaded tile is stored in the cache.
//
// The floor's tiles are in the floor's own style folder when it has one, else in the
// venue's default style's. At the class-level floor tile size 512
// (HXFloorTileLayer::tileSize) the layer asks for 512-point tiles from the "_X2" folder of
// the style.
//
// Tile requests are answered on the shared high-priority background queue, several at a
// time; each answers its receiver exactly once, with no image when the tile is nowhere to
// be had. Changing the floor or the template is safe while tiles are being fetched.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/records/HXFloor.h"
#include "Public/data/records/HXVenue.h"
#include "platform/foundation/export.h"
#include "platform/mapkit/tile_layer.h"

namespace corvella {

class HXFloorTileUrl;

class CORVELLA_EXPORT HXPersistentCacheGMSTileLayer final : public platform::TileLayer {
 public:
  // The layer of `floor` with the venue's tile URL template and the floor's style.
  static std::shared_ptr<HXPersistentCacheGMSTileLayer> initWithVenue(const std::shared_ptr<HXVenue>& venue,
                                                                      const std::shared_ptr<HXFloor>& floor);
  ~HXPersistentCacheGMSTileLayer() override;

  // Takes a new template at the class-level tile size as it is now (which sets the tile
  // size) and fills it for the floor.
  void setUrlTemplate(std::string urlTemplate);
  std::string urlTemplate() const;
  // Takes the floor and fills the template for it.
  void setFloor(std::shared_ptr<HXFloor> floor);
  std::shared_ptr<HXFloor> floor() const;
  // Fills the template's style, building and floor parts.
  void parseUrl();
  // The address of tile (x, y) at `zoom`; none when the floor cannot fill the template.
  std::optional<std::string> getTileUrl(std::uint64_t zoom, std::uint64_t x, std::uint64_t y) const;
  // The style folder the tiles come from.
  const std::string& style() const { return style_; }

  // Kept for the application; the layer does not use them. Main thread.
  std::optional<double> venueId() const { return venueId_; }
  void setVenueId(std::optional<double> venueId) { venueId_ = venueId; }
  const std::vector<std::string>& subdomains() const { return subdomains_; }
  void setSubdomains(std::vector<std::string> subdomains) { subdomains_ = std::move(subdomains); }

  void requestTile(std::uint32_t x, std::uint32_t y, std::uint32_t zoom,
                   std::shared_ptr<platform::TileReceiver> receiver) override;

 private:
  HXPersistentCacheGMSTileLayer(std::string style, std::shared_ptr<HXFloor> floor);
  // The tile from the cache, the application's resources or the network; whether it
  // came from the network.
  std::pair<std::shared_ptr<platform::Image>, bool> fetchTile(const std::string& url) const;

  const std::string style_;
  const std::unique_ptr<HXFloorTileUrl> urls_;
  std::optional<double> venueId_;
  std::vector<std::string> subdomains_;
};

}  // namespace corvella
