/*
 * Finds content for a URL on the device and downloads it into the data set's folder. Local bytes
 * come from the stored file first and from the resource bundled for offline use second, while the
 * availability check also looks in the memory cache. A download writes straight to the path of the
 * stored file and hands back the bytes read from there.
 */
#include "Private/data/providers/HXContentLookup.h"

#include <filesystem>

#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/caches/HXOfflineBundleHelper.h"
#include "Private/data/datasets/HXDataSetPaths.h"
#include "Private/data/services/HXServices.h"
#include "platform/storage/file_system.h"

namespace corvella {

std::shared_ptr<HXMemoryCache> HXContentLookupBase::memoryCache() {
  return HXServices::current()->content.memoryCache;
}

std::optional<std::string> HXContentLookupBase::localBytes(const std::string& url,
                                                           const std::string& dataSetId,
                                                           EmptyStoredFile emptyStoredFile) {
  auto bytes = HXDataSetPaths::dataForCachedUrl(url, dataSetId);
  if (bytes && !bytes->empty()) return bytes;
  // A missing file always falls through to the bundled resource; an empty one does so only if the
  // caller did not ask for FindsNothing.
  if (bytes && emptyStoredFile == EmptyStoredFile::FindsNothing) return std::nullopt;
  auto resource = HXOfflineBundleHelper::offlinePathForEndpointUrl(url, dataSetId);
  if (!resource) return std::nullopt;
  bytes = platform::fsx::readFile(*resource);
  // An empty resource is treated like none, so a returned value always holds at least one byte.
  if (bytes && !bytes->empty()) return bytes;
  return std::nullopt;
}

bool HXContentLookupBase::isStoredInDataSet(const std::string& url, const std::string& dataSetId) {
  return HXDataSetPaths::pathForCachedUrl(url, dataSetId).has_value();
}

bool HXContentLookupBase::isAvailableOffline(const std::string& url, const std::string& dataSetId,
                                             const std::optional<std::string>& endpoint,
                                             const std::string& language) {
  const auto memory = memoryCache();
  // One source is enough, and they are tried in this order; without an endpoint the bundled data
  // is not considered.
  return (memory && memory->objectForKey(cacheKeyForUrl(url)).has_value()) ||
         isStoredInDataSet(url, dataSetId) ||
         (endpoint && HXOfflineBundleHelper::offlinePathForEndpointData(*endpoint, dataSetId, language));
}

void HXContentLookupBase::download(const std::string& url, const std::string& dataSetId,
                                   DownloadCompletion completion) {
  auto target = HXDataSetPaths::pathForCachingUrl(url, dataSetId);
  std::error_code failure;
  // Success is judged by the error code, because create_directories also returns false when the
  // folder already exists.
  if (target) std::filesystem::create_directories(std::filesystem::path(*target).parent_path(), failure);
  if (!target || failure) {
    // Runs at once on the calling thread, before download() returns.
    completion(DownloadResult::Failed, std::nullopt);
    return;
  }
  HXDataProvider::downloadContentsOfURL(
      url, *target, std::nullopt,
      [completion = std::move(completion)](std::optional<std::string> path, std::optional<HXError> error,
                                           std::optional<HXDataProvider::HttpResponse> response) {
        if (error || !path) {
          completion(DownloadResult::Failed, std::nullopt);
        } else if (response && response->statusCode == 304) {
          completion(DownloadResult::NotModified, std::nullopt);
        } else {
          // The bytes may still be absent here, if the file cannot be read back.
          completion(DownloadResult::Answered, platform::fsx::readFile(*path));
        }
      });
}

}  // namespace corvella
