/*
 * Keeps finished badge drawings for reuse across the process, as a thin layer over a byte-limited
 * table that does the locking and eviction. A lookup finds an image only if the configuration and
 * screen scale both match those it was stored under.
 */
#include "map/internal/HXBadgedIconCache.h"

#include <functional>

#include "map/internal/HXImageIdentity.h"
#include "platform/runtime/application.h"

namespace corvella {

HXBadgedIconCache& HXBadgedIconCache::shared() {
  static auto* cache = new HXBadgedIconCache();  // lives for the process
  return *cache;
}

HXBadgedIconCache::HXBadgedIconCache() {
  // The callback captures this, which stays valid because shared() never destroys the one
  // instance.
  memoryWarning_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::kApplicationDidReceiveMemoryWarningNotification,
      [this](const platform::Notification&) { clear(); });
}

std::size_t HXBadgedIconCache::KeyHash::operator()(const Key& key) const {
  std::size_t seed = key.configuration.hash();
  // Key equality compares the scale too, so equal keys give equal hashes.
  hx_hashCombine(seed, std::hash<double>{}(key.screenScale));
  return seed;
}

HXImagePtr HXBadgedIconCache::get(const HXBadgedIconConfiguration& configuration, double screenScale) {
  return images_.get({configuration, screenScale});
}

void HXBadgedIconCache::set(const HXBadgedIconConfiguration& configuration, double screenScale,
                            HXImagePtr image) {
  images_.set({configuration, screenScale}, std::move(image));
}

void HXBadgedIconCache::clear() { images_.clear(); }

std::size_t HXBadgedIconCache::count() const { return images_.count(); }

}  // namespace corvella
