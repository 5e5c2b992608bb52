#pragma once
// The tile addresses of one floor: the venue's floor-tile URL template ("{style}",
// "{buildingId}", "{floor}", "{z}", "{x}", "{y}") with the style folder, the floor's
// building and the floor's index filled in, and the tile size the layer shows them at.
// Both floor tile layers keep their addresses in one of these.
//
// The filled values come from the content, so each is written as one percent-encoded
// path segment: a building id or style cannot reach another path or host. A part the
// template names but the floor cannot fill (no building id, no index, no style, or a
// value that is "." or "..") leaves the floor without tile addresses.
//
// Tile requests read the address on background queues while the main thread may change
// the floor or the template: every field is behind one lock.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Public/data/records/HXFloor.h"
#include "Public/data/records/HXVenue.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXFloorTileUrl {
 public:
  // The style folder of a floor's tiles: the floor's own style, else the folder of the
  // venue's default style (its style override, else its first style); empty without either.
  static std::string styleFolder(const HXVenue& venue, const HXFloor* floor);

  explicit HXFloorTileUrl(std::shared_ptr<HXFloor> floor) : floor_(std::move(floor)) {}

  // Stores the template as the class-level floor tile size (read once) wants it and gives
  // the size, in points, the kit layer shows the tiles at: 256, or the class size when it
  // is above 256. At 512 every "/{style}" becomes "/{style}_X2", the folder of tiles drawn
  // at twice the resolution. The address is not filled here: fill() does it.
  int setUrlTemplate(std::string urlTemplate);
  std::string urlTemplate() const;
  void setFloor(std::shared_ptr<HXFloor> floor);
  std::shared_ptr<HXFloor> floor() const;

  // Fills the template's floor parts, with `style` as the style folder.
  void fill(const std::string& style);
  // The template with its floor parts filled; none when the floor cannot fill them.
  std::optional<std::string> url() const;
  // The address of tile (x, y) at `zoom`: the filled template with "{z}", "{x}" and "{y}"
  // written as signed 32-bit decimal numbers; none without a filled template.
  std::optional<std::string> tileUrl(std::uint64_t zoom, std::uint64_t x, std::uint64_t y) const;

 private:
  mutable platform::Mutex mutex_;  // the fields below
  std::string urlTemplate_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<HXFloor> floor_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> url_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
