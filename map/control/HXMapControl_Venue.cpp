// The venue and floor the map control shows.
#include "map/control/HXMapControl.h"
#include "platform/foundation/text.h"

namespace corvella {

void HXMapControl::setVenue(const std::optional<std::string>& venue) { setVenue(venue, true); }

void HXMapControl::setVenue(const std::optional<std::string>& venue, bool fitBounds) {
  venue_ = venue;
  if (!fitBounds) return;
  if (const auto shown = venueWithKey(venue)) fitCameraToVenue(*shown);
}

// Fits the camera to the venue's bounding box, without insets; a venue without one is
// fitted by its outline.
void HXMapControl::fitCameraToVenue(const HXVenue& venue) {
  auto bounds = venue.getBoundingBox();
  if (!bounds.isValid()) bounds = venue.getVenueBounds();
  if (!bounds.isValid()) return;
  if (const auto camera = map_->cameraForBounds(bounds, {})) map_->animateToCameraPosition(*camera);
}

// The first venue with the key (any case); none without a key or a match.
std::shared_ptr<HXVenue> HXMapControl::venueWithKey(const std::optional<std::string>& key) const {
  if (!venueCollection_ || !key || key->empty()) return nullptr;
  const std::string wanted = platform::lowerAscii(*key);
  for (const auto& candidate : venueCollection_->venues()) {
    if (candidate && platform::lowerAscii(candidate->venueKey()) == wanted) return candidate;
  }
  return nullptr;
}

void HXMapControl::setCurrentFloor(std::optional<std::int32_t> floor) {
  if (!floor || floor == currentFloor_) return;
  currentFloor_ = floor;
  updateViewsForMap(map_, false);
}

}  // namespace corvella
