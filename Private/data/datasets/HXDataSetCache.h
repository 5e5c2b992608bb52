#pragma once
// One data set on the device: the folder of content downloaded for one API key (which is
// also the solution id and the data set's id), its file cache, its one cache item, and
// the backend's data-set sync file that lists what there is to download. The data set
// keeps the item between runs in "<id>.json" in its folder and chooses from the sync file
// and the caching scope which groups the item fetches, with which priority.
//
// The id becomes a folder and a file name: only an id that passes the safe-name check is
// accepted. The data-set manager makes, saves and synchronises data sets on the main
// thread; the scoping task's continuation also runs there. Fields are guarded all the
// same, since providers and tasks read them from their own threads.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Private/data/caches/HXFileCache.h"
#include "Private/data/datasets/HXDataSetCacheItem.h"
#include "Private/data/datasets/HXDataSetId.h"
#include "Private/data/datasets/HXDataSetUrlDownloadTask.h"
#include "Public/data/base/HXError.h"
#include "Public/data/datasets/HXUrlResourceCollection.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXDataSetCache : public std::enable_shared_from_this<HXDataSetCache> {
 public:
  using Date = platform::WallTime;
  // Task priority of the sync file's download: before everything else.
  static constexpr unsigned kScopingTaskPriority = 3;

  // Loads the data set of `dataSetId` from its JSON file in `cache`, or makes a new one
  // (strategy Keep, scope Basic), and reads the cached sync file when there is one. A
  // missing cache gives nullptr and error 101200; nothing is read or written then.
  static std::shared_ptr<HXDataSetCache> initWithId(const HXDataSetId& dataSetId,
                                                    std::shared_ptr<HXFileCache> cache,
                                                    HXError* error = nullptr);
  // "<id>.json"
  static std::string filenameForDataSet(const std::string& dataSetId);

  // {"cachingStrategy", "cacheItem", "dataSetId", "realDatasetId" ("" when none),
  // "lastUsedTime" (seconds since 1970)}. The last use is kept so that a data set unused
  // for a week is found across restarts; a file without it counts as used when loaded.
  nlohmann::json asDictionary() const;
  // Writes the JSON file atomically; true when it was written.
  bool saveToDisk() const;

  // The download of the sync file, shared while it waits or runs; a new one otherwise,
  // unconditional when the cached file was fetched for another scope. When it ends
  // without error the data set reads the file again on the main thread (also after a
  // 304). Queuing it is the caller's part.
  std::shared_ptr<HXDataSetUrlDownloadTask> getOrCreateTaskForScopingDataSetSize();

  // True when the scope of this data set's item changed (its groups are then recomputed).
  bool setCachingScope(HXCachingScope scope, const std::shared_ptr<HXDataSetCacheItem>& item);
  std::vector<std::shared_ptr<HXDataSetCacheItem>> allCacheItems() const;
  // Recomputes the item's groups, only once a sync file has been read.
  void updateCacheItems();
  // The SDK's own endpoints (with the sync file's "json" estimate), then "images",
  // "externalimages" from scope Detailed and "tiles" at scope Full, with the priorities
  // 2, 2, 1 and 0; the sync size is the sum of their estimates.
  void updateCacheItem(const std::shared_ptr<HXDataSetCacheItem>& item);

  // "<HXDataSetCache: 0x…>: <name> (syncing=YES|NO)"
  std::string debugDescription() const;

  const std::string& dataSetId() const { return id_.text(); }
  const HXDataSetId& id() const { return id_; }
  const std::shared_ptr<HXDataSetCacheItem>& cacheItem() const { return cacheItem_; }
  const std::shared_ptr<HXFileCache>& cache() const { return cache_; }
  std::shared_ptr<HXUrlResourceCollection> urlResourceCollection() const;
  std::optional<std::string> corvellaContentLanguage() const;
  std::optional<std::string> realDatasetId() const;
  void setRealDatasetId(std::optional<std::string> realId);
  Date lastUsedTime() const;
  void setLastUsedTime(Date time);
  std::shared_ptr<HXDataSetUrlDownloadTask> taskForScopingDataSetSize() const;

  // The sync file's name, else the id.
  std::string name() const;
  HXCachingStrategy cachingStrategy() const { return cacheItem_->cachingStrategy(); }
  void setCachingStrategy(HXCachingStrategy strategy) { cacheItem_->setCachingStrategy(strategy); }
  // The item synchronises, or the sync file's download runs.
  bool isSyncing() const;
  // The application's resources carry this data set's content.
  bool haveBundledData() const;
  bool hasScopedDataSetSize() const { return urlResourceCollection() != nullptr; }
  bool isCached() const { return cacheItem_->isCached(); }
  std::optional<Date> cachedTimestamp() const { return cacheItem_->cachedTimestamp(); }
  std::uint64_t cachedSize() const { return cacheItem_->cachedSize(); }
  std::optional<Date> syncTimestamp() const { return cacheItem_->syncTimestamp(); }
  std::optional<HXError> syncResult() const { return cacheItem_->syncResult(); }
  std::uint64_t syncSize() const { return cacheItem_->syncSize(); }

  HXDataSetCache(HXDataSetId dataSetId, std::shared_ptr<HXFileCache> cache,
                 std::shared_ptr<HXDataSetCacheItem> item);

 private:
  std::string syncFileUrl() const;
  // Reads the downloaded sync file again (the scoping task's continuation).
  void scopingTaskEnded(const HXDataSetUrlDownloadTask& task);
  void readSyncFile(const nlohmann::json& json);

  const HXDataSetId id_;
  const std::shared_ptr<HXFileCache> cache_;
  const std::shared_ptr<HXDataSetCacheItem> cacheItem_;
  mutable platform::Mutex mutex_;  // the fields below
  std::shared_ptr<HXUrlResourceCollection> urlResourceCollection_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> corvellaContentLanguage_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> realDatasetId_ CORVELLA_GUARDED_BY(mutex_);
  Date lastUsedTime_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<HXDataSetUrlDownloadTask> taskForScopingDataSetSize_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
