/*
 * Puts static functions in front of one process-wide image table, which whichever of them is
 * called first builds together with its memory-warning observer, so no set-up call has to come
 * before the others.
 */
#include "map/markers/HXMarkerViewImageCache.h"

#include "map/internal/HXBoundedImageCache.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/application.h"

namespace corvella {

namespace {

struct MarkerImageTable {
  HXBoundedImageCache<std::string> images{HXMarkerViewImageCache::kByteLimit};
  platform::ObserverToken memoryWarning;
};

MarkerImageTable& table() {
  // The language runs this initialiser once even when several threads arrive together, so a single
  // observer is registered.
  static auto* made = [] {
    auto* t = new MarkerImageTable();  // lives for the process
    // The handler comes back through clearCache() to table(), so it must not run before this
    // initialiser has returned.
    t->memoryWarning = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kApplicationDidReceiveMemoryWarningNotification,
        [](const platform::Notification&) { HXMarkerViewImageCache::clearCache(); });
    return t;
  }();
  return *made;
}

}  // namespace

void HXMarkerViewImageCache::setupCacheIfNeeded() { table(); }

HXImagePtr HXMarkerViewImageCache::getImageForKey(const std::string& key) { return table().images.get(key); }

void HXMarkerViewImageCache::setImageForKey(HXImagePtr image, const std::string& key) {
  table().images.set(key, std::move(image));
}

void HXMarkerViewImageCache::clearCache() { table().images.clear(); }

std::size_t HXMarkerViewImageCache::count() { return table().images.count(); }

std::size_t HXMarkerViewImageCache::byteCount() { return table().images.byteCount(); }

}  // namespace corvella
