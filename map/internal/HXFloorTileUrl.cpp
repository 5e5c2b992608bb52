/*
 * Builds floor tile addresses in two stages, so that a tile request only has to add its numbers.
 * setUrlTemplate() and setFloor() store the inputs, fill() turns them into a finished address for
 * the floor, and tileUrl() completes a copy of it. Neither setter touches the filled address, so
 * fill() must run after a change; until then requests keep getting the earlier address.
 */
#include "map/internal/HXFloorTileUrl.h"

#include "Private/data/backend/HXURITemplate.h"
#include "Private/data/caches/HXFloorTileSize.h"
#include "platform/foundation/number_text.h"
#include "platform/foundation/text.h"
#include "platform/net/url_text.h"

namespace corvella {

namespace {

constexpr int kStandardTileSize = 256;
constexpr int kDoubleTileSize = 512;

// Fills part `name` with `value` as one path segment; false when the template names the
// part and the value cannot fill it.
bool fillPart(HXURITemplate& url, const std::string& name, const std::optional<std::string>& value) {
  // A part the template does not name counts as filled even without a value, so a floor with no
  // index still works with a template lacking "{floor}".
  if (url.resultURI().find("{" + name + "}") == std::string::npos) return true;
  const auto segment = value ? platform::percentEncodePathSegment(*value) : std::nullopt;
  if (!segment) return false;
  url.addParam(name, *segment);
  return true;
}

}  // namespace

std::string HXFloorTileUrl::styleFolder(const HXVenue& venue, const HXFloor* floor) {
  if (floor && floor->style() && !floor->style()->empty()) return *floor->style();
  const auto style = venue.getDefaultStyle();
  return style ? style->folder() : std::string();
}

int HXFloorTileUrl::setUrlTemplate(std::string urlTemplate) {
  const int classSize = HXFloorTileSize::tileSize();
  // With 512, "/{style}/{z}" is stored as "/{style}_X2/{z}", so fill() later needs only the plain
  // style name.
  if (classSize == kDoubleTileSize)
    urlTemplate = platform::replacingOccurrences(std::move(urlTemplate), "/{style}", "/{style}_X2");
  platform::MutexLock lock(mutex_);
  urlTemplate_ = std::move(urlTemplate);
  return classSize > kStandardTileSize ? classSize : kStandardTileSize;
}

std::string HXFloorTileUrl::urlTemplate() const {
  platform::MutexLock lock(mutex_);
  return urlTemplate_;
}

void HXFloorTileUrl::setFloor(std::shared_ptr<HXFloor> floor) {
  platform::MutexLock lock(mutex_);
  floor_ = std::move(floor);
}

std::shared_ptr<HXFloor> HXFloorTileUrl::floor() const {
  platform::MutexLock lock(mutex_);
  return floor_;
}

void HXFloorTileUrl::fill(const std::string& style) {
  platform::MutexLock lock(mutex_);
  HXURITemplate url(urlTemplate_);
  std::optional<std::string> buildingId, index;
  if (floor_) {
    buildingId = floor_->buildingId();
    if (floor_->zIndex()) index = platform::formatShortest(*floor_->zIndex());
  }
  const bool filled = fillPart(url, "buildingId", buildingId) && fillPart(url, "style", style) &&
                      fillPart(url, "floor", index);
  // One part that cannot be filled clears the earlier address too, so tiles of the previous floor
  // are not requested for this one.
  url_ = filled ? std::optional<std::string>(url.resultURI()) : std::nullopt;
}

std::optional<std::string> HXFloorTileUrl::url() const {
  platform::MutexLock lock(mutex_);
  return url_;
}

std::optional<std::string> HXFloorTileUrl::tileUrl(std::uint64_t zoom, std::uint64_t x,
                                                   std::uint64_t y) const {
  // url() takes and releases the lock itself; the rest works on a private copy.
  auto filled = url();
  if (!filled) return std::nullopt;
  HXURITemplate tile(std::move(*filled));
  tile.addIntParam("z", static_cast<std::int32_t>(zoom));
  tile.addIntParam("x", static_cast<std::int32_t>(x));
  tile.addIntParam("y", static_cast<std::int32_t>(y));
  return tile.resultURI();
}

}  // namespace corvella
