/*
 * Answers the map view's tile requests for one floor: a background task works out the address,
 * looks for the image in one source after another and passes the result to the receiver. The
 * address is also the key for the cached file, the empty-file marker and the preloaded tile. Tasks
 * may run at the same time and share one address builder with the template and floor setters.
 */
#include "map/tiles/HXPersistentCacheGMSTileLayer.h"

#include <filesystem>
#include <string_view>

#include "Private/data/caches/HXTileCache.h"
#include "Public/data/entry/Corvella.h"
#include "map/internal/HXFloorTileUrl.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/graphics/image_codec.h"
#include "platform/net/http_session.h"

namespace corvella {

namespace {

// The tile at `url` as its server sends it: only a 2xx answer whose body is an image,
// within the HTTP layer's time limit. An error page is no tile, even when it is a picture.
std::shared_ptr<platform::Image> downloadTile(const std::string& url) {
  const auto fetched = platform::fetchSync(url);
  // Body and response are checked before they are read. Only 200 to 299 passes, so a 304 counts as
  // no tile.
  if (!fetched.body || !fetched.response || fetched.response->statusCode < 200 ||
      fetched.response->statusCode >= 300) {
    return nullptr;
  }
  return platform::decodeImage(
      std::string_view(reinterpret_cast<const char*>(fetched.body->data()), fetched.body->size()));
}

// The error_code form of file_size() reports a missing or unreadable file without throwing. Such a
// file does not count as empty, so the search for the tile goes on.
bool isEmptyFile(const std::optional<std::string>& path) {
  if (!path) return false;
  std::error_code error;
  const auto size = std::filesystem::file_size(*path, error);
  return !error && size == 0;
}

}  // namespace

HXPersistentCacheGMSTileLayer::HXPersistentCacheGMSTileLayer(std::string style,
                                                             std::shared_ptr<HXFloor> floor)
    : style_(std::move(style)), urls_(std::make_unique<HXFloorTileUrl>(std::move(floor))) {}

HXPersistentCacheGMSTileLayer::~HXPersistentCacheGMSTileLayer() = default;

std::shared_ptr<HXPersistentCacheGMSTileLayer> HXPersistentCacheGMSTileLayer::initWithVenue(
    const std::shared_ptr<HXVenue>& venue, const std::shared_ptr<HXFloor>& floor) {
  std::shared_ptr<HXPersistentCacheGMSTileLayer> layer(new HXPersistentCacheGMSTileLayer(
      venue ? HXFloorTileUrl::styleFolder(*venue, floor.get()) : std::string(), floor));
  layer->setUrlTemplate(venue ? venue->tilesUrl() : std::string());
  return layer;
}

void HXPersistentCacheGMSTileLayer::setUrlTemplate(std::string urlTemplate) {
  setTileSize(urls_->setUrlTemplate(std::move(urlTemplate)));
  parseUrl();
}

std::string HXPersistentCacheGMSTileLayer::urlTemplate() const { return urls_->urlTemplate(); }

void HXPersistentCacheGMSTileLayer::setFloor(std::shared_ptr<HXFloor> floor) {
  urls_->setFloor(std::move(floor));
  parseUrl();
}

std::shared_ptr<HXFloor> HXPersistentCacheGMSTileLayer::floor() const { return urls_->floor(); }

// The style folder is fixed at construction, so each fill uses the same one, also after a change
// of floor.
void HXPersistentCacheGMSTileLayer::parseUrl() { urls_->fill(style_); }

std::optional<std::string> HXPersistentCacheGMSTileLayer::getTileUrl(std::uint64_t zoom, std::uint64_t x,
                                                                     std::uint64_t y) const {
  return urls_->tileUrl(zoom, x, y);
}

void HXPersistentCacheGMSTileLayer::requestTile(std::uint32_t x, std::uint32_t y, std::uint32_t zoom,
                                                std::shared_ptr<platform::TileReceiver> receiver) {
  // The task shares ownership of the layer, which therefore lives until the tile is answered even
  // if the map drops it meanwhile. shared_from_this() needs a layer already held by a shared_ptr,
  // as initWithVenue() returns it.
  auto self = std::static_pointer_cast<HXPersistentCacheGMSTileLayer>(shared_from_this());
  platform::DispatchQueue::global(platform::Qos::UserInitiated)
      .async([self = std::move(self), receiver = std::move(receiver), x, y, zoom] {
        const auto url = self->getTileUrl(zoom, x, y);
        if (!url) {
          receiver->receiveTile(x, y, zoom, nullptr);
          return;
        }
        // `downloaded` is true only with an image from the network, so cached and preloaded tiles
        // are not stored again and cacheImage() gets no null image. Storing comes after the
        // answer, so the receiver does not wait for it.
        auto [image, downloaded] = self->fetchTile(*url);
        receiver->receiveTile(x, y, zoom, image);
        if (downloaded) HXTileCache::defaultTileCache()->cacheImage(image, *url);
      });
}

std::pair<std::shared_ptr<platform::Image>, bool> HXPersistentCacheGMSTileLayer::fetchTile(
    const std::string& url) const {
  const auto cache = HXTileCache::defaultTileCache();
  // Both conditions must hold for a download, but neither holds back the cached or preloaded tile:
  // those are still served in offline mode.
  const bool online = !Corvella::getOfflineMode() && cache->shouldCheckForOnlineTiles();
  if (auto cached = cache->cachedImageForUrl(url)) return {cached, false};
  // An empty file marks a tile known to be missing: it is not asked for again.
  if (isEmptyFile(cache->pathForFileCachingImageForUrl(url))) return {nullptr, false};
  if (cache->shouldCheckForPreloadedTiles()) {
    if (auto preloaded = cache->preloadedImageForUrl(url)) return {preloaded, false};
  }
  if (!online) return {nullptr, false};
  auto downloaded = downloadTile(url);
  // A failed download leaves no marker here, so the next request for the tile tries the server
  // again.
  return {downloaded, downloaded != nullptr};
}

}  // namespace corvella
