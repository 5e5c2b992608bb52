#pragma once
// The process-wide cache of parsed content (venue and building collections, the solution,
// app data ...) keyed by the normalised URL it came from. One table under one lock,
// shared by every instance; making an instance starts a new, empty table.
//
// On a memory warning, and when the entry class switches to another API key
// ("HXRequestClearCacheMemoryNotification"), only the entries of the current API key
// stay: their keys contain it, as it is or percent-encoded, since every sync URL carries
// the key. The tables kept per
// API key elsewhere (the location-source index's, reached through the installed services)
// are cleared the same way. The clearing runs on the thread that posts the notification.
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"

namespace corvella {

class HXMemoryCache : public std::enable_shared_from_this<HXMemoryCache> {
 public:
  // A new instance over a new, empty table, observing the memory warning and
  // "HXRequestClearCacheMemoryNotification" until it is released.
  static std::shared_ptr<HXMemoryCache> create();

  // Stores the object (a std::shared_ptr of the parsed record) under the key.
  void setObject(std::any object, const std::string& key);
  template <class T>
  void setObject(std::shared_ptr<T> object, const std::string& key) {
    setObject(std::any(std::move(object)), key);
  }
  std::any objectForKey(const std::string& key) const;
  // The object when it was stored as a std::shared_ptr<T>; else nullptr.
  template <class T>
  std::shared_ptr<T> objectForKeyAs(const std::string& key) const {
    auto object = objectForKey(key);
    auto typed = std::any_cast<std::shared_ptr<T>>(&object);
    return typed ? *typed : nullptr;
  }
  void removeObjectForKey(const std::string& key);

  // The clearing rule: without an API key everything goes; with one, every entry whose
  // key does not contain it.
  void shouldClearCache();

  // The readable key of a URL: normalised to the main backend's host, not hashed.
  static std::string cacheKeyForUrl(const std::string& url);

  // The keys held now, sorted (for diagnostics and tests).
  std::vector<std::string> allKeys() const;

 private:
  HXMemoryCache() = default;
  std::vector<corvella::platform::ObserverToken> observers_;
};

}  // namespace corvella
