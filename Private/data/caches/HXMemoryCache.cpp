/*
 * Keeps parsed objects in one sorted map that belongs to the process, not to an instance; each
 * access takes tableMutex. An instance adds only its observers, which lead both notifications to
 * shouldClearCache. Lookups use the key exactly as given, so storing and reading must both use the
 * key from cacheKeyForUrl to meet in one entry.
 */
#include "Private/data/caches/HXMemoryCache.h"

#include <map>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/services/HXServices.h"
#include "platform/foundation/mutex.h"
#include "platform/net/url_text.h"

namespace corvella {

namespace {

// The one table of the process, and its lock.
platform::Mutex tableMutex;  // table()
std::map<std::string, std::any>& table() CORVELLA_REQUIRES(tableMutex) {
  static std::map<std::string, std::any> entries;
  return entries;
}

constexpr const char* kMemoryWarning = "UIApplicationDidReceiveMemoryWarningNotification";
constexpr const char* kClearCacheMemory = "HXRequestClearCacheMemoryNotification";

}  // namespace

std::shared_ptr<HXMemoryCache> HXMemoryCache::create() {
  std::shared_ptr<HXMemoryCache> cache(new HXMemoryCache());
  {
    // The table is shared, so this also empties it for instances made earlier.
    platform::MutexLock lock(tableMutex);
    table().clear();
  }
  auto& center = platform::NotificationCenter::defaultCenter();
  for (const char* name : {kMemoryWarning, kClearCacheMemory}) {
    cache->observers_.push_back(center.addObserver<HXMemoryCache>(
        cache, name, [](HXMemoryCache& self, const platform::Notification&) { self.shouldClearCache(); }));
  }
  return cache;
}

void HXMemoryCache::setObject(std::any object, const std::string& key) {
  // An empty std::any is ignored and an earlier entry under the key stays; removal needs
  // removeObjectForKey.
  if (!object.has_value()) return;
  platform::MutexLock lock(tableMutex);
  table()[key] = std::move(object);
}

std::any HXMemoryCache::objectForKey(const std::string& key) const {
  platform::MutexLock lock(tableMutex);
  auto it = table().find(key);
  // Returns a copy of the std::any, so the caller can use it after the lock is gone, even if the
  // entry is erased meanwhile.
  return it == table().end() ? std::any() : it->second;
}

void HXMemoryCache::removeObjectForKey(const std::string& key) {
  platform::MutexLock lock(tableMutex);
  table().erase(key);
}

void HXMemoryCache::shouldClearCache() {
  const auto services = HXServices::current();
  platform::MutexLock lock(tableMutex);
  auto apiKey = HXServices::currentAPIKey();
  if (!apiKey || apiKey->empty()) {
    table().clear();
    if (services->locations.clearKeyScopedTables) services->locations.clearKeyScopedTables(std::nullopt);
    return;
  }
  // URLs carry the key percent-encoded: a key with a reserved character ("ab|cd") stands
  // in them only in that form.
  const std::string encodedKey = platform::percentEncodeComponent(*apiKey);
  // An entry goes only when its key contains neither form. With the key "ab|cd", an entry holding
  // "ab%7Ccd" stays because of the second test alone.
  std::erase_if(table(), [&](const auto& entry) {
    return entry.first.find(*apiKey) == std::string::npos &&
           entry.first.find(encodedKey) == std::string::npos;
  });
  if (services->locations.clearKeyScopedTables) services->locations.clearKeyScopedTables(apiKey);
}

std::string HXMemoryCache::cacheKeyForUrl(const std::string& url) {
  return HXCRAPI::sharedInstance()->urlByNormalizingCorvellaBackendUrls(url);
}

std::vector<std::string> HXMemoryCache::allKeys() const {
  platform::MutexLock lock(tableMutex);
  std::vector<std::string> keys;
  for (const auto& entry : table()) keys.push_back(entry.first);
  return keys;
}

}  // namespace corvella
