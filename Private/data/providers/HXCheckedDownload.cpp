/*
 * Downloads into a temporary file next to the target, lets the caller judge the bytes and only
 * then replaces the stored file. Each outcome other than acceptance removes the temporary file and
 * leaves the stored one alone, and each path ends in a single call of the completion.
 */
#include "Private/data/providers/HXCheckedDownload.h"

#include <filesystem>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/datasets/HXDataSetPaths.h"
#include "platform/storage/file_system.h"

namespace corvella {

namespace fs = std::filesystem;

void HXCheckedDownload::download(const std::string& url, const std::string& dataSetId, Accept accept,
                                 std::function<void(Result)> completion) {
  auto target = HXDataSetPaths::pathForCachingUrl(url, dataSetId);
  if (!target || !platform::fsx::createDirectories(fs::path(*target).parent_path())) {
    completion(Result::Failed);
    return;
  }
  const fs::path file(*target);
  // For a target "a.json" this is ".a.json.incoming" in the same folder.
  const fs::path incoming = file.parent_path() / ("." + file.filename().string() + ".incoming");
  // Clears what an interrupted download may have left.
  platform::fsx::removeItem(incoming);
  // The condition the stored file gives, as a download into it would send.
  std::optional<std::string> condition;
  auto storedUrl = xattr_downloadUrl(file);
  // A stored file with no recorded URL is taken to match. For another URL the condition is left
  // out, since a 304 would then vouch for the wrong content.
  if (!storedUrl || HXCRAPI::sharedInstance()->isEqualCorvellaBackendUrl(*storedUrl, url))
    condition = xattr_lastModified(file);
  HXDataProvider::downloadContentsOfURL(
      url, incoming.string(), condition,
      [file, incoming, accept = std::move(accept), completion = std::move(completion)](
          std::optional<std::string>, std::optional<HXError> error,
          std::optional<HXDataProvider::HttpResponse> response) {
        if (error || !response) {
          platform::fsx::removeItem(incoming);
          completion(Result::Failed);
          return;
        }
        // Tested before the general check below, which would report 304 as a failure.
        if (response->statusCode == 304) {
          platform::fsx::removeItem(incoming);
          completion(Result::NotModified);
          return;
        }
        if (response->statusCode >= 300) {
          platform::fsx::removeItem(incoming);
          completion(Result::Failed);
          return;
        }
        auto bytes = platform::fsx::readFile(incoming);
        // A file that cannot be read back counts as refused too, without asking the caller.
        if (!bytes || !accept(*bytes)) {
          platform::fsx::removeItem(incoming);
          completion(Result::Refused);
          return;
        }
        // Content that was accepted is used even when it cannot be stored.
        if (!platform::fsx::replaceItem(file, incoming)) platform::fsx::removeItem(incoming);
        completion(Result::Accepted);
      });
}

}  // namespace corvella
