/*
 * Does its work synchronously on the folder given at construction, deriving both the package path
 * and the online tile path from it.
 */
#include "Private/data/datasets/HXSwitchToOnlineTilesTask.h"

#include "Private/data/caches/HXTileCache.h"
#include "platform/storage/file_system.h"

namespace corvella {

std::shared_ptr<HXSwitchToOnlineTilesTask> HXSwitchToOnlineTilesTask::newWithCacheFolder(
    std::string cacheFolder) {
  return std::make_shared<HXSwitchToOnlineTilesTask>(std::move(cacheFolder));
}

HXSwitchToOnlineTilesTask::HXSwitchToOnlineTilesTask(std::string cacheFolder)
    : cacheFolder_(std::move(cacheFolder)) {
  setName("Switch to online tiles " + cacheFolder_);
}

void HXSwitchToOnlineTilesTask::executeWork() {
  HXTileCache::defaultTileCache()->tilePackageCacheWasRemoved(
      HXTileCache::pathForTilePackageCacheInFolder(cacheFolder_));
  platform::fsx::createDirectories(HXTileCache::pathForOnlineTileCacheInFolder(cacheFolder_));
  // The base class ends the task, so this comes last: nobody sees it finished before the online
  // folder has been made.
  HXDataSetCacheTask::executeWork();
}

}  // namespace corvella
