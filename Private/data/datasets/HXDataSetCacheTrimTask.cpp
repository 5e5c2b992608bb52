/*
 * Removes a fixed list of paths one after another on the thread that runs the task. The base
 * executeWork then ends it on the main thread as Finished, even when a deletion failed, so
 * failures show only in error().
 */
#include "Private/data/datasets/HXDataSetCacheTrimTask.h"

#include <filesystem>

#include "platform/net/http.h"
#include "platform/storage/file_system.h"

namespace corvella {

std::shared_ptr<HXDataSetCacheTrimTask> HXDataSetCacheTrimTask::newWithDeletions(
    std::vector<std::string> paths) {
  return std::make_shared<HXDataSetCacheTrimTask>(std::move(paths));
}

HXDataSetCacheTrimTask::HXDataSetCacheTrimTask(std::vector<std::string> paths) : paths_(std::move(paths)) {
  setName("Trim cache: Remove " + std::to_string(paths_.size()) + " files and folders");
}

void HXDataSetCacheTrimTask::executeWork() {
  for (const auto& path : paths_) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target has gone is still deleted.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) continue;
    std::error_code failure;
    if (!platform::fsx::removeItem(path, &failure)) {
      setErrorIfNone(HXError("NSPOSIXErrorDomain", failure.value(),
                             {{platform::HXErrorDescriptionKey, "cannot delete " + path}}));
    }
  }
  HXDataSetCacheTask::executeWork();
}

}  // namespace corvella
