#pragma once
// Unpacks a downloaded tile package of a data set into its "tilecache-package" folder.
//
// An empty package file means there is nothing to do: it was unpacked before and the
// last download found it unchanged. A package with content is extracted (safely: see
// platform/storage/zip_extract.h) into a staging folder beside the tile folder and moved
// in only once complete, so that a package that fails part-way leaves no tiles behind.
// Then the package file is emptied while keeping its "last-modified" and "url" attributes,
// so that the next synchronisation asks for it conditionally; the tile cache is told, and
// the online tiles of the data set go. A missing package or a failed extraction gives
// error 101210 and keeps the package for the next synchronisation. Cancelling the task
// stops a running extraction before its next entry and leaves the tile folder as it was.
// The task ends on the main thread: Finished, or Cancelled.
#include <filesystem>
#include <memory>
#include <string>

#include "Private/data/datasets/HXDataSetCacheTask.h"
#include "platform/storage/zip_extract.h"

namespace corvella {

class HXTilePackageUnzipTask : public HXDataSetCacheTask {
 public:
  static std::shared_ptr<HXTilePackageUnzipTask> newWithOwner(const std::shared_ptr<void>& owner,
                                                              std::string inputFile,
                                                              const std::string& dataSetFolder);
  // Priority 2; named "Unzip Tiles <the package's url attribute, else its file name>".
  HXTilePackageUnzipTask(const std::shared_ptr<void>& owner, std::string inputFile,
                         const std::string& dataSetFolder);

  const std::string& inputFile() const { return inputFile_; }
  const std::string& targetFolder() const { return targetFolder_; }
  const std::string& onlineTilesFolder() const { return onlineTilesFolder_; }

  // Empties the package file, keeping its "last-modified" and "url" attributes.
  bool truncateZipFile() const;

  // What one extraction may produce (the platform's defaults unless changed).
  void setLimits(platform::ZipLimits limits) { limits_ = limits; }

 protected:
  void executeWork() override;
  std::string className() const override { return "HXTilePackageUnzipTask"; }

 private:
  void unpack();
  bool isCancelled() const;
  // "<data set folder>/.tilecache-package.<package file name>".
  std::filesystem::path stagingFolder() const;
  // Moves the extracted package into the tile folder; false when something stayed behind.
  bool moveIntoTileFolder(const std::filesystem::path& staging) const;

  const std::string inputFile_;
  const std::string targetFolder_;
  const std::string onlineTilesFolder_;
  platform::ZipLimits limits_;
};

}  // namespace corvella
