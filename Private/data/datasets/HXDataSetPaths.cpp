#include "Private/data/datasets/HXDataSetPaths.h"

#include "Private/data/caches/HXFileCache.h"
#include "Private/data/caches/HXSafeFileName.h"
#include "platform/storage/file_system.h"
#include "platform/storage/paths.h"

namespace corvella {

std::string HXDataSetPaths::dataSetCachesRootFolder() {
  return (platform::paths().cachesDirectory / "datasets").string();
}

std::optional<std::string> HXDataSetPaths::pathForCachingDataSetId(const std::string& dataSetId) {
  if (!HXIsSafeFileName(dataSetId)) return std::nullopt;
  return (std::filesystem::path(dataSetCachesRootFolder()) / dataSetId).string();
}

std::optional<std::string> HXDataSetPaths::pathForCachingUrl(const std::string& url,
                                                             const std::string& dataSetId) {
  auto folder = pathForCachingDataSetId(dataSetId);
  return folder ? HXFileCache::pathForCachingItem(url, *folder) : std::nullopt;
}

std::optional<std::string> HXDataSetPaths::pathForCachedUrl(const std::string& url,
                                                            const std::string& dataSetId) {
  auto folder = pathForCachingDataSetId(dataSetId);
  return folder ? HXFileCache::pathForCachedItem(url, *folder) : std::nullopt;
}

std::optional<std::string> HXDataSetPaths::dataForCachedUrl(const std::string& url,
                                                            const std::string& dataSetId) {
  auto path = pathForCachedUrl(url, dataSetId);
  return path ? platform::fsx::readFile(*path) : std::nullopt;
}

}  // namespace corvella
