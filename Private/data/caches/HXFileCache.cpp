/*
 * Stores data as files in one folder, each item's file named by a key from a process-wide
 * generator. Work on an item first turns it into a path and stops there when no key comes back or
 * the key is not a plain file name; the filename variants bypass the generator but make the same
 * name check. One lock guards the shared generator and another the instance's folder path, and
 * neither is held while files are read or written.
 */
#include "Private/data/caches/HXFileCache.h"

#include <filesystem>

#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/caches/HXSafeFileName.h"
#include "platform/foundation/mutex.h"
#include "platform/json/json_parse.h"
#include "platform/storage/file_system.h"

namespace corvella {

namespace fs = std::filesystem;
namespace fsx = corvella::platform::fsx;

namespace {

platform::Mutex generatorMutex;  // installedGenerator()
// Returns a reference so the setter can assign through it; use it only while the lock is held. The
// default generator is made on the first call.
std::shared_ptr<HXFileCacheKeyGenerator>& installedGenerator() CORVELLA_REQUIRES(generatorMutex) {
  static std::shared_ptr<HXFileCacheKeyGenerator> generator = std::make_shared<HXFileCacheHashKeyGenerator>();
  return generator;
}

std::optional<HXFileCache::Bytes> readBytes(const fs::path& file) {
  auto text = fsx::readFile(file);
  // No text gives nullopt, while an empty text gives empty Bytes, so callers can tell the two
  // apart.
  if (!text) return std::nullopt;
  return HXFileCache::Bytes(text->begin(), text->end());
}

bool writeBytes(const fs::path& file, const HXFileCache::Bytes& bytes) {
  return fsx::writeAtomically(file,
                              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

// The caller gets its own shared_ptr, so the generator it uses stays alive even if another thread
// installs a new one meanwhile.
std::shared_ptr<HXFileCacheKeyGenerator> HXFileCache::cacheKeyGenerator() {
  platform::MutexLock lock(generatorMutex);
  return installedGenerator();
}

void HXFileCache::setCacheKeyGenerator(std::shared_ptr<HXFileCacheKeyGenerator> generator) {
  platform::MutexLock lock(generatorMutex);
  // Null brings back the default, so cacheKeyForCachingItem can call the generator without a null
  // check.
  installedGenerator() = generator ? std::move(generator) : std::make_shared<HXFileCacheHashKeyGenerator>();
}

std::shared_ptr<HXFileCache> HXFileCache::newWithFolder(const std::string& folder) {
  std::shared_ptr<HXFileCache> cache(new HXFileCache(folder));
  // With an empty folder, paths would be bare keys, relative to the working directory.
  if (folder.empty() || !cache->createCacheFolderIfNeeded()) return nullptr;
  return cache;
}

// Paths depend on the generator installed at the moment of the call: once another one gives
// different keys, files stored earlier are no longer found by item.
std::optional<std::string> HXFileCache::cacheKeyForCachingItem(const std::optional<std::string>& item) {
  return cacheKeyGenerator()->cacheKeyFromItemid(item);
}

std::optional<std::string> HXFileCache::pathForCachingItem(const std::optional<std::string>& item,
                                                           const std::string& folder) {
  auto key = cacheKeyForCachingItem(item);
  // A generator installed by the application could answer with anything: only a plain
  // name becomes part of a path.
  if (!key || !HXIsSafeFileName(*key)) return std::nullopt;
  return (fs::path(folder) / *key).string();
}

std::optional<std::string> HXFileCache::pathForCachedItem(const std::optional<std::string>& item,
                                                          const std::string& folder) {
  auto path = pathForCachingItem(item, folder);
  if (!path || !fsx::exists(*path)) return std::nullopt;
  return path;
}

// Reads the attribute of each entry in the folder, so the cost grows with the cache. Entries
// without the attribute are left out.
std::vector<std::string> HXFileCache::pathsForCacheItemsWithApiEndpointAttr(const std::string& endpoint,
                                                                            const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& name : fsx::contentsOfDirectory(folder)) {
    auto path = (fs::path(folder) / name).string();
    auto value = xattr_apiEndpoint(path);
    if (value && *value == endpoint) paths.push_back(std::move(path));
  }
  return paths;
}

bool HXFileCache::createCacheFolderIfNeeded() const { return fsx::createDirectories(cacheFolder()); }

std::optional<std::string> HXFileCache::pathForCachingItem(const std::optional<std::string>& item) const {
  return pathForCachingItem(item, cacheFolder());
}

std::optional<std::string> HXFileCache::pathForCachedItem(const std::optional<std::string>& item) const {
  return pathForCachedItem(item, cacheFolder());
}

std::optional<HXFileCache::Bytes> HXFileCache::cachedDataForItem(
    const std::optional<std::string>& item) const {
  auto path = pathForCachingItem(item);
  if (!path) return std::nullopt;
  return readBytes(*path);
}

bool HXFileCache::saveDataItem(const std::optional<Bytes>& data,
                               const std::optional<std::string>& item) const {
  // Only absent data is refused; present but empty data is written as an empty file.
  if (!data || !item) return false;
  auto path = pathForCachingItem(item);
  return path && writeBytes(*path, *data);
}

bool HXFileCache::saveDataFilename(const std::optional<Bytes>& data, const std::string& filename) const {
  if (!data || !HXIsSafeFileName(filename)) return false;
  // These files share the folder with the items, so a filename equal to an item's key means the
  // same file.
  return writeBytes(fs::path(cacheFolder()) / filename, *data);
}

std::optional<HXFileCache::Bytes> HXFileCache::cachedDataForFilename(const std::string& filename) const {
  if (!HXIsSafeFileName(filename)) return std::nullopt;
  return readBytes(fs::path(cacheFolder()) / filename);
}

void HXFileCache::removeDataForItem(const std::optional<std::string>& item) const {
  if (auto path = pathForCachedItem(item)) fsx::removeItem(*path);
}

void HXFileCache::clearCache() const {
  // Removal takes away the folder itself, so it is made again for later writes.
  removeCacheFolder();
  createCacheFolderIfNeeded();
}

void HXFileCache::removeCacheFolder() const {
  fsx::removeByMovingAside(cacheFolder(), kRemovedFolderExtension);
}

std::uint64_t HXFileCache::cacheSize() const { return fsx::totalSize(cacheFolder()); }

std::string HXFileCache::cacheFolder() const {
  // Returns a copy, which stays valid when setCacheFolder runs on another thread.
  platform::MutexLock lock(mutex_);
  return cacheFolder_;
}

// Neither creates the new folder nor moves files; items in the old one are no longer found.
void HXFileCache::setCacheFolder(std::string folder) {
  platform::MutexLock lock(mutex_);
  cacheFolder_ = std::move(folder);
}

std::optional<nlohmann::json> HXFileCache::dictionaryFromCachedFileForUrl(
    const std::optional<std::string>& item) const {
  auto bytes = cachedDataForItem(item);
  if (!bytes) return std::nullopt;
  auto json =
      platform::parseJson(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  // Arrays pass as well as objects, but a lone value does not: "[42]" is returned, "42" gives
  // nullopt.
  if (!json || !(json->is_object() || json->is_array())) return std::nullopt;
  return json;
}

}  // namespace corvella
