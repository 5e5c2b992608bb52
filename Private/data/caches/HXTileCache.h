#pragma once
// The floor-tile images of the current data set on disk, and where a floor tile comes
// from: under the Online strategy, tiles fetched from the network are kept one file per
// tile in "tilecache-online" and served again only for the very URL they came from;
// under the TilePackage strategy they come from the data set's unpacked tile package in
// "tilecache-package" and, for the solution the application carries in its resources,
// from its "res/" tile images. One shared instance serves the process.
//
// A tile's file name is the last four path components of its URL joined by "_"
// (".../10/18/543/321.png" → "10_18_543_321.png"). The components are taken as they are
// written in the URL (still percent-encoded); a URL with fewer than four, or with "." or
// ".." among them, has no tile file, so no tile is ever written outside its folder.
//
// Strategy and paths are read and changed from several threads (the main thread, the
// cache task queue, tile lookups) under one lock. "kHXNotificationTileCacheStrategyChanged"
// is posted with the tile cache as object, synchronously on the thread that changed it.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/mutex.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/image.h"

namespace corvella {

enum HXTileCacheStrategy : unsigned {
  HXTileCacheStrategy_Unknown = 0,
  HXTileCacheStrategy_Online = 1,
  HXTileCacheStrategy_TilePackage = 2,
};

// "kHXNotificationTileCacheStrategyChanged"
extern const char* const kHXNotificationTileCacheStrategyChanged;

class HXTileCache : public std::enable_shared_from_this<HXTileCache> {
 public:
  using ImagePtr = std::shared_ptr<platform::Image>;

  // The shared instance, made on first use with the Online strategy.
  static std::shared_ptr<HXTileCache> defaultTileCache();
  // Makes the shared instance with `strategy` when it does not exist yet; gives it.
  static std::shared_ptr<HXTileCache> createDefaultTileCacheWithStrategy(HXTileCacheStrategy strategy);
  static std::shared_ptr<HXTileCache> newWithStrategy(HXTileCacheStrategy strategy);

  // The shared instance's folders.
  static std::optional<std::string> pathForTilePackageCache();
  static std::optional<std::string> pathForOnlineTileCache();
  // "<folder>/tilecache-package" and "<folder>/tilecache-online".
  static std::string pathForTilePackageCacheInFolder(const std::string& folder);
  static std::string pathForOnlineTileCacheInFolder(const std::string& folder);
  // "HXTileCacheStrategy_Online", "HXTileCacheStrategy_TilePackage", else "HXTileCacheStrategy_Unknown".
  static std::string stringForStrategy(unsigned strategy);

  // Use newWithStrategy (the cache posts itself as a shared object).
  explicit HXTileCache(HXTileCacheStrategy strategy);

  // Points the cache at a data set's folder. A path equal to the current one changes
  // nothing. Otherwise the strategy becomes TilePackage when the folder holds a
  // "tilecache-package" folder, else Online; the embedded-tiles flag is read anew; the
  // strategy's folder is made. Every change but the first posts the notification.
  void setBasePath(const std::string& folder);
  std::optional<std::string> basePath() const;
  // A different strategy is stored, its folder made and the notification posted.
  void setStrategy(HXTileCacheStrategy strategy);
  HXTileCacheStrategy strategy() const;
  // "<base path>/tilecache-package" for TilePackage, else "<base path>/tilecache-online";
  // nullopt without a base path.
  std::optional<std::string> cachePathForStrategy(HXTileCacheStrategy strategy) const;
  std::optional<std::string> cachePath() const;
  void setCachePath(std::optional<std::string> path);
  bool haveEmbeddedTiles() const;
  void setHaveEmbeddedTiles(bool have);

  // Sets the cache path to the current strategy's folder and makes it (errors ignored).
  void prepareCache();

  // The tile file name of a URL, or nullopt (see above).
  static std::optional<std::string> filenameForFileCachingImageForUrl(const std::string& url);
  // The tile's file in the current folder, or nullopt.
  std::optional<std::string> pathForFileCachingImageForUrl(const std::string& url) const;

  // The stored tile: under TilePackage the file's image; under Online only when the file
  // was stored for exactly this URL; otherwise nullptr.
  ImagePtr cachedImageForUrl(const std::string& url) const;
  bool shouldCheckForOnlineTiles() const;
  bool shouldCheckForPreloadedTiles() const;
  // Under TilePackage the image "res/<tile file name>" of the application's resources.
  ImagePtr preloadedImageForUrl(const std::string& url) const;
  // Stores a fetched tile in the background (lowest priority) in the online folder,
  // whatever the strategy: PNG, written atomically, then marked with its URL. Nothing
  // happens without an image, a URL or a base path.
  void cacheImage(ImagePtr image, const std::string& url);

  // Deletes the online or package folder with every tile in it, then prepareCache().
  void flushOnlineTileCache();
  void flushTilePackageCache();
  static void deleteCacheFolder(const std::string& folder);

  // A tile package was unpacked into `packageFolder`: when it is this cache's package
  // folder, the strategy becomes TilePackage (the notification is posted either way) and
  // the online tiles go.
  void tilePackageCacheWasUpdated(const std::string& packageFolder);
  // A tile package was removed: when it is the current folder under TilePackage, the
  // strategy becomes Online.
  void tilePackageCacheWasRemoved(const std::string& packageFolder);

  std::string debugDescription() const;

 private:
  // Stores the strategy and prepares its folder; true when it changed. Needs mutex_.
  bool applyStrategyLocked(HXTileCacheStrategy strategy) CORVELLA_REQUIRES(mutex_);
  void prepareCacheLocked() CORVELLA_REQUIRES(mutex_);
  void postStrategyChanged();

  mutable platform::Mutex mutex_;  // the fields below
  bool haveEmbeddedTiles_ CORVELLA_GUARDED_BY(mutex_) = false;
  HXTileCacheStrategy strategy_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> basePath_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> cachePath_ CORVELLA_GUARDED_BY(mutex_);
};

// Posts the strategy-changed notification with `sender` as object.
template <class T>
void tileCache_postTileCacheInvalidationNotification(const std::shared_ptr<T>& sender) {
  platform::NotificationCenter::defaultCenter().post(kHXNotificationTileCacheStrategyChanged, sender);
}

// Calls `method` of `receiver` on every strategy change, from any sender, while the token
// lives and the receiver exists (removing the token unobserves).
template <class T>
[[nodiscard]] platform::ObserverToken tileCache_observeTileCacheInvalidationNotifications(
    const std::shared_ptr<T>& receiver, void (T::*method)(const platform::Notification&)) {
  return platform::NotificationCenter::defaultCenter().addObserver(
      receiver, kHXNotificationTileCacheStrategyChanged, method);
}

}  // namespace corvella
