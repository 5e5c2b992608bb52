#pragma once
// A folder of cached files. A file holding the download of a URL is named by the key
// the process-wide key generator computes from the URL's text; files stored by name (a
// data set's own JSON file, the logger's packages) lie in the folder under that name.
//
// Every operation stands alone and nothing is locked: writes are atomic (temporary file
// + rename), so a reader on another thread sees either the old or the new whole file.
// No operation reports an error: failures give nullopt, false, an empty list or 0.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Private/data/caches/HXFileCacheKeyGenerator.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXFileCache {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // The process-wide key generator. The hashing generator is in place from the start,
  // so no file is ever named by the item's own text; setting nullptr restores it.
  static std::shared_ptr<HXFileCacheKeyGenerator> cacheKeyGenerator();
  static void setCacheKeyGenerator(std::shared_ptr<HXFileCacheKeyGenerator> generator);

  // A file cache over `folder`, which is created with its missing parents; nullptr when
  // the folder can neither be found nor created.
  static std::shared_ptr<HXFileCache> newWithFolder(const std::string& folder);

  static std::optional<std::string> cacheKeyForCachingItem(const std::optional<std::string>& item);
  // `folder` joined with the item's key; the file need not exist.
  static std::optional<std::string> pathForCachingItem(const std::optional<std::string>& item,
                                                       const std::string& folder);
  // The same path, only when a file or folder exists there.
  static std::optional<std::string> pathForCachedItem(const std::optional<std::string>& item,
                                                      const std::string& folder);
  // The folder's own entries (one level) whose api-endpoint attribute equals `endpoint`,
  // as full paths in listing order.
  static std::vector<std::string> pathsForCacheItemsWithApiEndpointAttr(const std::string& endpoint,
                                                                        const std::string& folder);

  bool createCacheFolderIfNeeded() const;
  std::optional<std::string> pathForCachingItem(const std::optional<std::string>& item) const;
  std::optional<std::string> pathForCachedItem(const std::optional<std::string>& item) const;

  std::optional<Bytes> cachedDataForItem(const std::optional<std::string>& item) const;
  // False at once when the bytes or the item are missing; else an atomic write.
  bool saveDataItem(const std::optional<Bytes>& data, const std::optional<std::string>& item) const;
  // The same for a file of that name directly in the folder. A name that would leave the
  // folder (a separator, "..", characters outside the safe set) is refused.
  bool saveDataFilename(const std::optional<Bytes>& data, const std::string& filename) const;
  std::optional<Bytes> cachedDataForFilename(const std::string& filename) const;
  void removeDataForItem(const std::optional<std::string>& item) const;

  // Empties the cache: the folder is removed and made again at once.
  void clearCache() const;
  // Moves the folder aside to "<folder>.DELETED" (kRemovedFolderExtension) and deletes that
  // in the background; when the move fails the folder is deleted in place. The path is
  // free when this returns.
  void removeCacheFolder() const;
  static constexpr std::string_view kRemovedFolderExtension = "DELETED";
  // The sizes of every file and folder below the folder, computed on every call.
  std::uint64_t cacheSize() const;

  std::string cacheFolder() const;
  void setCacheFolder(std::string folder);

  // The JSON object or array held in the item's file; nullopt when there is no file or
  // it holds anything else.
  std::optional<nlohmann::json> dictionaryFromCachedFileForUrl(const std::optional<std::string>& item) const;

 private:
  explicit HXFileCache(std::string folder) : cacheFolder_(std::move(folder)) {}

  mutable platform::Mutex mutex_;  // cacheFolder_
  std::string cacheFolder_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
