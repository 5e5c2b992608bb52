#pragma once
// The owner of the offline data sets: one folder of downloaded content per API key below
// "<caches folder>/datasets". At start it loads every data set found there; it adds and
// removes data sets, changes their strategy and scope, synchronises their cache items as
// graphs of cache tasks on its work scheduler, fetches their estimated sizes, tells an
// optional delegate, records usage events, and at the end of every synchronisation cycle
// removes the evictable data sets not used for a week. Its path operations tell anyone
// (from any thread) where a URL's download of a data set lies.
//
// Everything else runs on the main thread; a call from another thread, or a broken cycle
// invariant, is a programming error that stops the process with an "Assertion failure"
// line in the developer log.
//
// A synchronisation cycle runs from the first item recorded while idle until the last
// data set in it has ended. For each new item the data set's sync file is fetched first
// (its scoping task), then the item's graph runs. Every completion is answered exactly
// once: the cycle's with no error when the cycle ends (at once when there is nothing to
// wait for), each item's with the outcome of its run, also when the item joined a run
// already going.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Private/data/caches/HXFileCache.h"
#include "Private/data/datasets/HXDataSetCache.h"
#include "Private/data/datasets/HXDataSetCacheItem.h"
#include "Private/data/datasets/HXDataSetCacheManagerDelegate.h"
#include "Private/data/datasets/HXDataSetCacheWorkScheduler.h"
#include "Public/data/base/HXError.h"
#include "Public/data/datasets/HXCachingScope.h"
#include "platform/dispatch/operation.h"
#include "platform/foundation/mutex.h"

namespace corvella {

enum class HXLogEventName : int;

class HXDataSetCacheManager : public std::enable_shared_from_this<HXDataSetCacheManager> {
 public:
  using DataSets = std::vector<std::shared_ptr<HXDataSetCache>>;
  using CacheItems = std::vector<std::shared_ptr<HXDataSetCacheItem>>;
  using Completion = std::function<void(std::optional<HXError>)>;
  // Records a usage event of the "dataset_manager" domain with its parameters.
  using UsageEventRecorder = std::function<void(HXLogEventName, nlohmann::json)>;

  // Seconds without use after which an evictable data set goes (7 days).
  static constexpr double kInactiveDataSetAge = 604800;

  // The process's manager, made on first use (safe against concurrent first calls).
  static std::shared_ptr<HXDataSetCacheManager> sharedInstance();
  // A manager of its own over the same folder, loading what it finds there (as a new
  // process would). Events go to `recordEvent`, or to the usage logger when it is empty.
  static std::shared_ptr<HXDataSetCacheManager> create(UsageEventRecorder recordEvent = {});

  // ---- data sets (main thread) ----
  DataSets managedDataSets() const;
  std::shared_ptr<HXDataSetCache> dataSetWithId(const std::string& dataSetId) const;
  std::shared_ptr<HXDataSetCache> existingDataSetCacheForId(const std::string& dataSetId) const;
  std::shared_ptr<HXDataSetCache> dataSetForCurrentCorvellaAPIKey() const;
  // The new data set, or nullptr when the id is managed already (nothing changes then) or
  // cannot name a folder.
  std::shared_ptr<HXDataSetCache> addDataSet(const std::string& dataSetId,
                                             HXCachingScope scope = HXCachingScopeBasic);
  // True when the data set was removed. The current API key's data set stays: it becomes
  // evictable instead.
  bool removeDataSet(const std::shared_ptr<HXDataSetCache>& dataSet);
  bool setCachingStrategy(HXCachingStrategy strategy, const std::shared_ptr<HXDataSetCacheItem>& item);
  bool setCachingScope(HXCachingScope scope, const std::shared_ptr<HXDataSetCacheItem>& item);
  // Marks the data set used now (kept on disk).
  void registerActiveDataSetId(const std::string& dataSetId);
  void saveCacheInfoToDisk() const;
  std::shared_ptr<HXDataSetCacheManagerDelegate> delegate() const;
  void setDelegate(std::weak_ptr<HXDataSetCacheManagerDelegate> delegate);

  // ---- paths (any thread; an id that is no safe file name has none) ----
  std::string dataSetCachesRootFolder() const;
  std::optional<std::string> pathForCachingDataSetId(const std::string& dataSetId) const;
  std::optional<std::string> pathForCachingUrl(const std::string& url, const std::string& dataSetId) const;
  // The same path, only when the file exists.
  std::optional<std::string> pathForCachedUrl(const std::string& url, const std::string& dataSetId) const;
  std::optional<HXFileCache::Bytes> dataForCachedUrl(const std::string& url,
                                                     const std::string& dataSetId) const;
  static std::shared_ptr<HXFileCache> createFileCacheForDataSet(const HXDataSetId& dataSetId,
                                                                const std::string& baseFolder);

  // ---- synchronisation (main thread) ----
  // The items of every data set of strategy Keep and the current API key's data set.
  void synchronizeContent(Completion completion = {});
  // The current API key's item with that per-item completion. Without such a data set the
  // completion hears 101610 at once.
  void synchronizeCurrentDataSetContent(Completion perItemCompletion = {});
  // In offline mode both completions hear 101620 at once (the per-item one once per item)
  // and nothing runs. The cycle's completion hears no error when the cycle ends; each
  // item's hears the item's sync result.
  void synchronizeCacheItems(const CacheItems& items, Completion completion = {},
                             Completion perItemCompletion = {});
  void cancelSynchronization();
  void cancelSynchronizationOfCacheItems(const CacheItems& items);
  void fetchSyncSizesForDataSetCaches(const DataSets& dataSets,
                                      std::shared_ptr<HXDataSetCacheManagerDelegate> delegate);
  void removeDataSetsInactiveForMoreThan(double seconds);

  bool isSyncing() const { return isSyncing_; }
  // Made on first use and started at once.
  std::shared_ptr<HXDataSetCacheWorkScheduler> workScheduler() const;
  std::shared_ptr<platform::Operation> syncOperation() const;
  // "<HXDataSetCacheManager 0x…: isSyncing=YES|NO>" and the data sets of the cycle.
  std::string debugDescription() const;

  explicit HXDataSetCacheManager(UsageEventRecorder recordEvent);

 private:
  void loadExistingCaches();
  std::shared_ptr<HXDataSetCache> iAddDataSet(const HXDataSetId& dataSetId, HXCachingScope scope);
  bool iRemoveDataSet(const std::shared_ptr<HXDataSetCache>& dataSet);
  void resetSyncStateVariables();
  void setIsSyncing(bool syncing);
  CacheItems scheduleCacheItemsForSync(const CacheItems& items);
  void scopingTaskEnded(const std::shared_ptr<HXDataSetCacheItem>& item, const HXDataSetCacheTask& scoping);
  void cacheItemGraphEnded(const std::shared_ptr<HXDataSetCacheItem>& item);
  void manageCacheItemFinishedSync(const std::shared_ptr<HXDataSetCacheItem>& item);
  void recordEvent(HXLogEventName name, nlohmann::json parameters) const;
  template <class Call>
  void tellDelegate(Call call, int line);

  const UsageEventRecorder recordEvent_;
  mutable platform::Mutex mutex_;  // guards the data sets, the root folder, the scheduler and the delegate
  DataSets dataSets_ CORVELLA_GUARDED_BY(mutex_);
  mutable std::shared_ptr<HXDataSetCacheWorkScheduler> workScheduler_ CORVELLA_GUARDED_BY(mutex_);
  std::weak_ptr<HXDataSetCacheManagerDelegate> delegate_ CORVELLA_GUARDED_BY(mutex_);

  // The cycle (main thread only).
  std::atomic<bool> isSyncing_{false};
  std::shared_ptr<platform::Operation> syncOperation_;
  std::map<std::string, std::shared_ptr<HXDataSetCache>> syncingCaches_;
  std::map<std::string, std::shared_ptr<HXDataSetCache>> finishedCaches_;
  std::map<std::string, std::shared_ptr<HXDataSetCacheItem>> syncingCacheItems_;
  std::map<std::string, std::shared_ptr<HXDataSetCacheItem>> finishedCacheItems_;
  // The per-item completions waiting for an item's run, by cachingItemId.
  std::map<std::string, std::vector<Completion>> itemCompletions_;
};

}  // namespace corvella
