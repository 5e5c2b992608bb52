/*
 * Turns a tile URL into a flat file name, joins it to the folder of the current strategy and reads
 * or writes the tile image there. The folder in cachePath_ is derived from basePath_ and
 * strategy_, and prepareCacheLocked derives it again after a change of either. setBasePath
 * therefore has to come before tiles can be stored: without a base path cacheImage drops its
 * image. The fields change under mutex_, while notifications, image decoding and folder deletion
 * run after it is released. Stored tiles come back through cachedImageForUrl, images from the
 * application's resources through preloadedImageForUrl.
 */
#include "Private/data/caches/HXTileCache.h"

#include <cstdio>
#include <vector>

#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/caches/HXOfflineBundleHelper.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"
#include "platform/graphics/image_codec.h"
#include "platform/net/url.h"
#include "platform/storage/bundle.h"
#include "platform/storage/file_system.h"

namespace corvella {

const char* const kHXNotificationTileCacheStrategyChanged = "kHXNotificationTileCacheStrategyChanged";

namespace {

namespace fsx = platform::fsx;

constexpr const char* kPackageFolder = "tilecache-package";
constexpr const char* kOnlineFolder = "tilecache-online";
// The tile cache's own attribute: the URL a stored online tile came from (no prefix).
constexpr const char* kTileUrlAttribute = "tilecache:url";

platform::Mutex defaultMutex;  // defaultCache
std::shared_ptr<HXTileCache> defaultCache CORVELLA_GUARDED_BY(defaultMutex);

// A strategy other than TilePackage, Unknown included, gets the online folder.
std::string folderFor(const std::string& base, HXTileCacheStrategy strategy) {
  return strategy == HXTileCacheStrategy_TilePackage ? HXTileCache::pathForTilePackageCacheInFolder(base)
                                                     : HXTileCache::pathForOnlineTileCacheInFolder(base);
}

// The path operator adds a separator only where one is missing, so "/a" and "/a/" both give
// "/a/tilecache-online". The name must be relative, since an absolute one would replace the
// folder.
std::string joinPath(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

}  // namespace

// ---- class operations --------------------------------------------------------------------

std::shared_ptr<HXTileCache> HXTileCache::defaultTileCache() {
  return createDefaultTileCacheWithStrategy(HXTileCacheStrategy_Online);
}

// The strategy counts only for the call that makes the instance; a later call gets the existing
// one with its strategy untouched. The lock keeps two first callers from making two caches.
std::shared_ptr<HXTileCache> HXTileCache::createDefaultTileCacheWithStrategy(HXTileCacheStrategy strategy) {
  platform::MutexLock lock(defaultMutex);
  if (!defaultCache) defaultCache = newWithStrategy(strategy);
  return defaultCache;
}

std::shared_ptr<HXTileCache> HXTileCache::newWithStrategy(HXTileCacheStrategy strategy) {
  return std::make_shared<HXTileCache>(strategy);
}

// Makes the shared instance when there is none yet, and gives nullopt until that instance has a
// base path.
std::optional<std::string> HXTileCache::pathForTilePackageCache() {
  return defaultTileCache()->cachePathForStrategy(HXTileCacheStrategy_TilePackage);
}

std::optional<std::string> HXTileCache::pathForOnlineTileCache() {
  return defaultTileCache()->cachePathForStrategy(HXTileCacheStrategy_Online);
}

std::string HXTileCache::pathForTilePackageCacheInFolder(const std::string& folder) {
  return joinPath(folder, kPackageFolder);
}

std::string HXTileCache::pathForOnlineTileCacheInFolder(const std::string& folder) {
  return joinPath(folder, kOnlineFolder);
}

std::string HXTileCache::stringForStrategy(unsigned strategy) {
  switch (strategy) {
    case HXTileCacheStrategy_Online:
      return "HXTileCacheStrategy_Online";
    case HXTileCacheStrategy_TilePackage:
      return "HXTileCacheStrategy_TilePackage";
    default:
      return "HXTileCacheStrategy_Unknown";
  }
}

// Splits the path at "/", skips empty components and joins the last four, so
// "/v/10/18//543/321.png" gives "10_18_543_321.png". Components before the last four leave no
// trace in the name, which is why different URLs can share a file name.
std::optional<std::string> HXTileCache::filenameForFileCachingImageForUrl(const std::string& url) {
  auto parts = platform::Url::parse(url);
  if (!parts) return std::nullopt;
  std::vector<std::string> components;
  std::size_t start = 0;
  // The reference points into parts, which has to stay alive while the loop cuts the path up.
  const std::string& path = parts->path();
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (components.size() < 4) return std::nullopt;
  std::string name;
  for (auto it = components.end() - 4; it != components.end(); ++it) {
    // Only the four components that enter the name are checked. A NUL byte is refused because file
    // calls that take C strings would end the name there.
    if (*it == "." || *it == ".." || it->find('\0') != std::string::npos) return std::nullopt;
    if (!name.empty()) name += '_';
    name += *it;
  }
  return name;
}

void HXTileCache::deleteCacheFolder(const std::string& folder) { fsx::removeItem(folder); }

// ---- instance ----------------------------------------------------------------------------

HXTileCache::HXTileCache(HXTileCacheStrategy strategy) : strategy_(strategy) {}

// The first base path is set silently; a later, different one tells the observers even when the
// strategy stays the same, because the tiles now come from another folder.
void HXTileCache::setBasePath(const std::string& folder) {
  // Both lookups run before the lock is taken, so threads that read the strategy do not wait for
  // them. They are made even when the folder turns out to be the current one.
  const bool hasPackage = fsx::isDirectory(pathForTilePackageCacheInFolder(folder));
  const bool embedded = HXOfflineBundleHelper::tileDataTimestamp().has_value();
  bool hadPath;
  {
    platform::MutexLock lock(mutex_);
    if (basePath_ == folder) return;
    hadPath = basePath_.has_value();
    basePath_ = folder;
    strategy_ = hasPackage ? HXTileCacheStrategy_TilePackage : HXTileCacheStrategy_Online;
    haveEmbeddedTiles_ = embedded;
    prepareCacheLocked();
  }
  // Observers run synchronously and may ask the cache for its strategy or paths, which takes
  // mutex_; the post therefore has to wait until the lock is released.
  if (hadPath) postStrategyChanged();
}

std::optional<std::string> HXTileCache::basePath() const {
  platform::MutexLock lock(mutex_);
  return basePath_;
}

void HXTileCache::setStrategy(HXTileCacheStrategy strategy) {
  bool changed;
  {
    platform::MutexLock lock(mutex_);
    changed = applyStrategyLocked(strategy);
  }
  if (changed) postStrategyChanged();
}

HXTileCacheStrategy HXTileCache::strategy() const {
  platform::MutexLock lock(mutex_);
  return strategy_;
}

std::optional<std::string> HXTileCache::cachePathForStrategy(HXTileCacheStrategy strategy) const {
  platform::MutexLock lock(mutex_);
  if (!basePath_) return std::nullopt;
  return folderFor(*basePath_, strategy);
}

std::optional<std::string> HXTileCache::cachePath() const {
  platform::MutexLock lock(mutex_);
  return cachePath_;
}

// The path given here lasts until the next prepareCacheLocked, which a flush or a change of
// strategy or base path brings about and which replaces it with the derived folder.
void HXTileCache::setCachePath(std::optional<std::string> path) {
  platform::MutexLock lock(mutex_);
  cachePath_ = std::move(path);
}

bool HXTileCache::haveEmbeddedTiles() const {
  platform::MutexLock lock(mutex_);
  return haveEmbeddedTiles_;
}

void HXTileCache::setHaveEmbeddedTiles(bool have) {
  platform::MutexLock lock(mutex_);
  haveEmbeddedTiles_ = have;
}

void HXTileCache::prepareCache() {
  platform::MutexLock lock(mutex_);
  prepareCacheLocked();
}

// Clears the old path first, so a cache without a base path ends with no cache path instead of a
// stale one. Only the current strategy's folder is made, not the other one.
void HXTileCache::prepareCacheLocked() {
  cachePath_.reset();
  if (!basePath_) return;
  cachePath_ = folderFor(*basePath_, strategy_);
  fsx::createDirectories(*cachePath_);
}

// The caller posts the notification when this gives true, after it has released mutex_.
bool HXTileCache::applyStrategyLocked(HXTileCacheStrategy strategy) {
  if (strategy == strategy_) return false;
  strategy_ = strategy;
  prepareCacheLocked();
  return true;
}

// shared_from_this needs an owning shared_ptr; on a cache made on the stack or held otherwise it
// throws.
void HXTileCache::postStrategyChanged() {
  tileCache_postTileCacheInvalidationNotification(shared_from_this());
}

std::optional<std::string> HXTileCache::pathForFileCachingImageForUrl(const std::string& url) const {
  auto name = filenameForFileCachingImageForUrl(url);
  auto folder = cachePath();
  if (!name || !folder) return std::nullopt;
  return joinPath(*folder, *name);
}

HXTileCache::ImagePtr HXTileCache::cachedImageForUrl(const std::string& url) const {
  const auto current = strategy();
  if (current != HXTileCacheStrategy_Online && current != HXTileCacheStrategy_TilePackage) return nullptr;
  auto path = pathForFileCachingImageForUrl(url);
  if (!path || !fsx::exists(*path)) return nullptr;
  if (current == HXTileCacheStrategy_Online) {
    // The file name keeps only four components, so ".../a/10/18/543/321.png" and
    // ".../b/10/18/543/321.png" share one file. The stored URL tells them apart, and a file
    // without the attribute counts as a miss.
    auto storedUrl = xattr_valueForAttribute(*path, kTileUrlAttribute);
    if (!storedUrl || *storedUrl != url) return nullptr;
  }
  return platform::decodeImageFile(*path);
}

bool HXTileCache::shouldCheckForOnlineTiles() const { return strategy() == HXTileCacheStrategy_Online; }

// Both fields are read under one lock, so the answer never mixes the strategy of one data set with
// the embedded-tiles flag of another.
bool HXTileCache::shouldCheckForPreloadedTiles() const {
  platform::MutexLock lock(mutex_);
  return strategy_ == HXTileCacheStrategy_TilePackage && haveEmbeddedTiles_;
}

HXTileCache::ImagePtr HXTileCache::preloadedImageForUrl(const std::string& url) const {
  if (strategy() != HXTileCacheStrategy_TilePackage) return nullptr;
  auto name = filenameForFileCachingImageForUrl(url);
  if (!name) return nullptr;
  auto path = platform::Bundle::main()->pathForResource("res/" + *name, "");
  return path ? platform::decodeImageFile(*path) : nullptr;
}

void HXTileCache::cacheImage(ImagePtr image, const std::string& url) {
  if (!image || url.empty()) return;
  // The captured shared pointer keeps the cache alive until the background work is done.
  platform::DispatchQueue::global(platform::Qos::Background).async([self = shared_from_this(), image, url] {
    // A fetched tile belongs in the online folder, whatever the strategy is by now: in the
    // package folder it would be served for every URL with its file name.
    auto name = filenameForFileCachingImageForUrl(url);
    auto folder = self->cachePathForStrategy(HXTileCacheStrategy_Online);
    if (!name || !folder) return;
    const std::string path = joinPath(*folder, *name);
    // prepareCache makes the online folder only under the Online strategy, so under TilePackage,
    // or after a flush, it can be missing here.
    if (!fsx::exists(*folder)) fsx::createDirectories(*folder);
    auto png = platform::encodePng(*image);
    // The URL is attached only after a successful write. In the moment between the two steps the
    // new file has no mark yet, and cachedImageForUrl under Online treats it as absent.
    if (png && fsx::writeAtomically(path, *png)) xattr_setValue(path, url, kTileUrlAttribute);
  });
}

// prepareCache then makes the current strategy's folder again: under Online an empty online folder
// returns, under TilePackage it stays away until a tile is stored.
void HXTileCache::flushOnlineTileCache() {
  if (auto folder = cachePathForStrategy(HXTileCacheStrategy_Online)) deleteCacheFolder(*folder);
  prepareCache();
}

void HXTileCache::flushTilePackageCache() {
  if (auto folder = cachePathForStrategy(HXTileCacheStrategy_TilePackage)) deleteCacheFolder(*folder);
  prepareCache();
}

void HXTileCache::tilePackageCacheWasUpdated(const std::string& packageFolder) {
  {
    platform::MutexLock lock(mutex_);
    // The comparison is by text, so the caller has to pass the path in the form
    // pathForTilePackageCacheInFolder gives.
    if (!basePath_ || pathForTilePackageCacheInFolder(*basePath_) != packageFolder) return;
    applyStrategyLocked(HXTileCacheStrategy_TilePackage);
  }
  // Posted even when the strategy was TilePackage already, because the package's tiles have been
  // replaced. The switch comes before the flush, so prepareCache does not make the online folder
  // again.
  postStrategyChanged();
  flushOnlineTileCache();
}

void HXTileCache::tilePackageCacheWasRemoved(const std::string& packageFolder) {
  {
    platform::MutexLock lock(mutex_);
    // Compares with the current cache path, so an absent path or one put there by setCachePath
    // leaves the strategy as it is.
    if (cachePath_ != packageFolder || strategy_ != HXTileCacheStrategy_TilePackage) return;
    applyStrategyLocked(HXTileCacheStrategy_Online);
  }
  postStrategyChanged();
}

std::string HXTileCache::debugDescription() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "<HXTileCache " + std::string(address) + ": " + stringForStrategy(strategy()) + ">";
}

}  // namespace corvella
