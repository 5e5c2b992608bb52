#pragma once
// The floor tile layer the map control makes for one floor of one venue: the floor's
// tile URL template and style, and the layer that draws its tiles (`layer`, an
// HXPersistentCacheGMSTileLayer of the same venue and floor), which the control attaches
// to the map view.
//
// The class-level floor tile size (tileSize) says how large the floor tiles are: the entry
// class keeps it at 512 while the tile cache serves online tiles, 256 for tile packages.
// Layers made, or given a new template, later take the new size; existing layers keep theirs.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/records/HXFloor.h"
#include "Public/data/records/HXVenue.h"
#include "map/tiles/HXOnlineTileLayer.h"
#include "map/tiles/HXPersistentCacheGMSTileLayer.h"
#include "platform/foundation/export.h"

namespace corvella {

class HXFloorTileUrl;

class CORVELLA_EXPORT HXFloorTileLayer : public HXOnlineTileLayer {
 public:
  // The class-level floor tile size, in pixels. Safe from any thread.
  static std::int64_t tileSize();
  static void setTileSize(std::int64_t size);

  // The layer of `floor` with the venue's tile URL template; its style folder (layerType)
  // is the floor's own style, else the venue's default style's folder.
  static std::shared_ptr<HXFloorTileLayer> initWithVenue(const std::shared_ptr<HXVenue>& venue,
                                                         const std::shared_ptr<HXFloor>& floor);
  ~HXFloorTileLayer() override;

  // Takes a new template at the class-level tile size as it is now (which sets the drawing
  // layer's tile size) and fills it for the floor.
  void setUrlTemplate(std::string urlTemplate);
  std::string urlTemplate() const;
  // Takes the floor and fills the template for it.
  void setFloor(std::shared_ptr<HXFloor> floor);
  std::shared_ptr<HXFloor> floor() const;
  // Fills the template's style (layerType), building and floor parts.
  void parseUrl();
  // The address of tile (x, y) at `zoom`; none when the floor cannot fill the template.
  std::optional<std::string> getTileUrl(std::uint64_t zoom, std::uint64_t x, std::uint64_t y) override;

  // Kept for the application; the layer does not use them. Main thread.
  std::optional<double> venueId() const { return venueId_; }
  void setVenueId(std::optional<double> venueId) { venueId_ = venueId; }
  const std::vector<std::string>& subdomains() const { return subdomains_; }
  void setSubdomains(std::vector<std::string> subdomains) { subdomains_ = std::move(subdomains); }

 private:
  HXFloorTileLayer(std::string style, std::shared_ptr<HXFloor> floor,
                   std::shared_ptr<HXPersistentCacheGMSTileLayer> layer);

  const std::unique_ptr<HXFloorTileUrl> urls_;
  std::optional<double> venueId_;
  std::vector<std::string> subdomains_;
};

}  // namespace corvella
