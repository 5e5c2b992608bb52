#include "Private/data/datasets/HXTilePackageUnzipTask.h"

#include <filesystem>

#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/caches/HXTileCache.h"
#include "platform/foundation/log.h"
#include "platform/net/http.h"
#include "platform/storage/file_system.h"

namespace corvella {

namespace {

namespace fsx = platform::fsx;

std::string taskName(const std::string& inputFile) {
  auto url = xattr_downloadUrl(inputFile);
  return "Unzip Tiles " + (url ? *url : std::filesystem::path(inputFile).filename().string());
}

}  // namespace

std::shared_ptr<HXTilePackageUnzipTask> HXTilePackageUnzipTask::newWithOwner(
    const std::shared_ptr<void>& owner, std::string inputFile, const std::string& dataSetFolder) {
  return std::make_shared<HXTilePackageUnzipTask>(owner, std::move(inputFile), dataSetFolder);
}

HXTilePackageUnzipTask::HXTilePackageUnzipTask(const std::shared_ptr<void>& owner, std::string inputFile,
                                               const std::string& dataSetFolder)
    : HXDataSetCacheTask(owner),
      inputFile_(std::move(inputFile)),
      targetFolder_(HXTileCache::pathForTilePackageCacheInFolder(dataSetFolder)),
      onlineTilesFolder_(HXTileCache::pathForOnlineTileCacheInFolder(dataSetFolder)) {
  setPriority(2);
  setName(taskName(inputFile_));
}

bool HXTilePackageUnzipTask::truncateZipFile() const {
  auto lastModified = xattr_lastModified(inputFile_);
  auto url = xattr_downloadUrl(inputFile_);
  if (!fsx::writeAtomically(inputFile_, "")) return false;
  xattr_setLastModified(inputFile_, lastModified);
  xattr_setDownloadUrl(inputFile_, url);
  return true;
}

void HXTilePackageUnzipTask::executeWork() {
  unpack();
  HXDataSetCacheTask::executeWork();
}

void HXTilePackageUnzipTask::unpack() {
  auto size = fsx::exists(inputFile_) ? fsx::fileSize(inputFile_) : std::nullopt;
  if (size && *size == 0) return;  // unpacked before, unchanged since
  if (!size) {
    setErrorIfNone(HXSDKError(HXErrorCode::TilePackageFailed));
    return;
  }
  if (auto failure = platform::extractZipArchive(inputFile_, targetFolder_, limits_)) {
    platform::devLog("Tile package " + inputFile_ + " not extracted: " + failure->description());
    // The package is damaged: the next synchronisation fetches it whole, not conditionally
    // (an answer of 304 would keep this copy).
    xattr_setLastModified(inputFile_, std::nullopt);
    setErrorIfNone(HXSDKError(HXErrorCode::TilePackageFailed));
    return;
  }
  truncateZipFile();
  HXTileCache::defaultTileCache()->tilePackageCacheWasUpdated(targetFolder_);
  // The online tiles are superseded; a data set that had none is no failure.
  std::error_code failure;
  if (fsx::exists(onlineTilesFolder_) && !fsx::removeItem(onlineTilesFolder_, &failure)) {
    setErrorIfNone(HXError("NSPOSIXErrorDomain", failure.value(),
                           {{platform::HXErrorDescriptionKey, "cannot delete " + onlineTilesFolder_}}));
  }
}

}  // namespace corvella
