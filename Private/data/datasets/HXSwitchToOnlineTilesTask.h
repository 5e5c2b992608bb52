#pragma once
// Turns the tile cache back to online tiles when a data set no longer has a tile package:
// the tile cache hears that the package folder is gone, and the data set's online tile
// folder is made. No owner, priority 0.
#include <memory>
#include <string>

#include "Private/data/datasets/HXDataSetCacheTask.h"

namespace corvella {

class HXSwitchToOnlineTilesTask : public HXDataSetCacheTask {
 public:
  static std::shared_ptr<HXSwitchToOnlineTilesTask> newWithCacheFolder(std::string cacheFolder);
  // Named "Switch to online tiles <folder>".
  explicit HXSwitchToOnlineTilesTask(std::string cacheFolder);

  const std::string& cacheFolder() const { return cacheFolder_; }

 protected:
  void executeWork() override;
  std::string className() const override { return "HXSwitchToOnlineTilesTask"; }

 private:
  const std::string cacheFolder_;
};

}  // namespace corvella
