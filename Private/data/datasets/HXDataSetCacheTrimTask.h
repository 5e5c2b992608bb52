#pragma once
// Deletes files and folders that dropped out of a data set (paths that no longer exist
// are skipped). The first failed deletion becomes the task's error. No owner, priority 0.
#include <memory>
#include <string>
#include <vector>

#include "Private/data/datasets/HXDataSetCacheTask.h"

namespace corvella {

class HXDataSetCacheTrimTask : public HXDataSetCacheTask {
 public:
  static std::shared_ptr<HXDataSetCacheTrimTask> newWithDeletions(std::vector<std::string> paths);
  // Named "Trim cache: Remove <n> files and folders".
  explicit HXDataSetCacheTrimTask(std::vector<std::string> paths);

  const std::vector<std::string>& paths() const { return paths_; }

 protected:
  void executeWork() override;
  std::string className() const override { return "HXDataSetCacheTrimTask"; }

 private:
  const std::vector<std::string> paths_;
};

}  // namespace corvella
