#include "Private/data/datasets/HXTilePackageUnzipTask.h"

#include <filesystem>
#include <vector>

#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/caches/HXTileCache.h"
#include "platform/foundation/log.h"
#include "platform/net/http.h"
#include "platform/storage/file_system.h"

namespace corvella {

namespace {

namespace fs = std::filesystem;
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
  // The package is extracted into a folder of its own beside the tile folder and moved in
  // only once complete, so that no part of a package is ever served as tiles.
  const fs::path staging = stagingFolder();
  fsx::removeItem(staging);  // what an interrupted extraction of this package left
  std::error_code ec;
  // Not with its parents: a data set removed meanwhile does not get its folder back.
  if (isCancelled() || !fs::create_directory(staging, ec)) {
    if (!isCancelled()) setErrorIfNone(HXSDKError(HXErrorCode::TilePackageFailed));
    return;
  }
  const auto failure =
      platform::extractZipArchive(inputFile_, staging, limits_, [this] { return isCancelled(); });
  const bool moved = !failure && !isCancelled() && moveIntoTileFolder(staging);
  fsx::removeItem(staging);
  if (!moved && isCancelled()) {
    // When the data set's folder was moved away at the very start of the extraction, the
    // extraction made it again around the staging folder: it goes (only when empty).
    fs::remove(staging.parent_path(), ec);
    return;
  }
  if (!moved) {
    platform::devLog("Tile package " + inputFile_ + " not extracted: " +
                     (failure ? failure->description() : "its tiles could not be moved into place"));
    // The package is damaged: the next synchronisation fetches it whole, not conditionally
    // (an answer of 304 would keep this copy).
    xattr_setLastModified(inputFile_, std::nullopt);
    setErrorIfNone(HXSDKError(HXErrorCode::TilePackageFailed));
    return;
  }
  truncateZipFile();
  HXTileCache::defaultTileCache()->tilePackageCacheWasUpdated(targetFolder_);
  // The online tiles are superseded; a data set that had none is no failure.
  std::error_code removal;
  if (fsx::exists(onlineTilesFolder_) && !fsx::removeItem(onlineTilesFolder_, &removal)) {
    setErrorIfNone(HXError("NSPOSIXErrorDomain", removal.value(),
                           {{platform::HXErrorDescriptionKey, "cannot delete " + onlineTilesFolder_}}));
  }
}

bool HXTilePackageUnzipTask::isCancelled() const { return status() == HXDataSetCacheTaskStatus::Cancelled; }

fs::path HXTilePackageUnzipTask::stagingFolder() const {
  const fs::path target(targetFolder_);
  return target.parent_path() /
         ("." + target.filename().string() + "." + fs::path(inputFile_).filename().string());
}

bool HXTilePackageUnzipTask::moveIntoTileFolder(const fs::path& staging) const {
  std::error_code ec;
  const fs::path target(targetFolder_);
  // Alone, the package becomes the tile folder in one step; beside the tiles of other
  // packages (or an empty folder the tile cache prepared) each of its files is moved in.
  if (!fs::exists(fs::symlink_status(target, ec))) {
    fs::rename(staging, target, ec);
    return !ec;
  }
  if (!fs::is_directory(fs::symlink_status(target, ec))) return false;
  std::vector<fs::directory_entry> entries;  // parents before their children
  for (auto it = fs::recursive_directory_iterator(staging, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    entries.push_back(*it);
  }
  if (ec) return false;
  for (const auto& entry : entries) {
    const fs::path destination = target / entry.path().lexically_relative(staging);
    if (entry.is_directory(ec)) {
      if (!fs::is_directory(fs::symlink_status(destination, ec)) && !fs::create_directory(destination, ec))
        return false;
    } else {
      fs::rename(entry.path(), destination, ec);
      if (ec) return false;
    }
  }
  return true;
}

}  // namespace corvella
