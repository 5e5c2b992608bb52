// The map control's settings: its delegate, the venue style, the content language.
#include "Private/data/caches/HXTileCache.h"
#include "Public/data/base/HXLanguageStore.h"
#include "map/control/HXMapControl.h"

namespace corvella {

void HXMapControl::setDelegate(const std::weak_ptr<HXMapControlDelegate>& delegate) {
  using Operation = HXMapControlDelegate::Operation;
  delegate_ = delegate;
  const auto listener = delegate.lock();
  asyncClusterImages_ = listener && listener->implements(Operation::GetImageForLocationClusterWithCompletion);
  syncClusterImages_ = listener && listener->implements(Operation::GetImageForLocationCluster);
  // Once the application draws its own cluster images, the SDK's stay off.
  if (listener && listener->implements(Operation::GetImageSizeForLocationClusterWithCount) &&
      (asyncClusterImages_ || syncClusterImages_))
    useDefaultClusterImages_ = false;
}

void HXMapControl::setMapStyle(const std::shared_ptr<HXMapStyle>& style) {
  mapStyle_ = style;
  if (const auto cache = HXTileCache::defaultTileCache()) cache->flushOnlineTileCache();
  floorTileLayers_.clear();
  reloadTilelayer();
}

std::optional<std::string> HXMapControl::language() { return cr_getLanguage(); }

void HXMapControl::setLanguage(const std::optional<std::string>& language) { cr_setLanguage(language); }

void HXMapControl::clearMap() {
  setSelectedLocation(nullptr);
  updateSearchResultOnMap(std::nullopt);
}

}  // namespace corvella
