/*
 * Keeps the list of offline data sets in step with their folders on disk and drives their
 * synchronisation. A request enters through synchronizeCacheItems, is recorded by
 * scheduleCacheItemsForSync, goes on to scopingTaskEnded once the sync file task ends, and leaves
 * through cacheItemGraphEnded and manageCacheItemFinishedSync, which also closes the cycle. The
 * four syncing and finished maps hold the state of the running cycle and are changed on the main
 * thread without a lock. The data set list, the scheduler and the delegate are guarded by mutex_,
 * which is released before the delegate is called. Managers must be owned by a shared_ptr, because
 * the synchronising methods call shared_from_this().
 */
#include "Private/data/datasets/HXDataSetCacheManager.h"

#include <cstdio>
#include <filesystem>

#include "Private/data/caches/HXTileCache.h"
#include "Private/data/datasets/HXDataSetPaths.h"
#include "Private/data/logger/HXLogger.h"
#include "Private/data/services/HXServices.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/parameter_check.h"
#include "platform/storage/file_system.h"
#include "platform/storage/paths.h"

namespace corvella {

namespace {

namespace fsx = platform::fsx;

// Whether a folder is what a removal leaves behind while its background deletion runs
// ("<id>.DELETED"); an id that merely ends in the same letters is a data set.
bool isRemovedFolder(std::string_view name) {
  // The dot belongs to the suffix, so "abc.DELETED" matches and "abcDELETED" does not.
  const std::string suffix = "." + std::string(HXFileCache::kRemovedFolderExtension);
  // The strict size comparison leaves out a folder whose whole name is the suffix, since no id
  // stands before it.
  return name.size() > suffix.size() && name.ends_with(suffix);
}

// The caller passes its own method name and line, so a failed check points to the call and not to
// this helper.
void assertMainThread(const char* method, int line) {
  platform::requireCondition(platform::isMainThread(), "isMainThread()", method, __FILE__, line);
}

// These words become event parameters. A value outside the three known scopes is reported as
// "unknown" instead of failing.
std::string scopeName(std::uint32_t scope) {
  switch (scope) {
    case HXCachingScopeBasic:
      return "basic";
    case HXCachingScopeDetailed:
      return "detailed";
    case HXCachingScopeFull:
      return "full";
    default:
      return "unknown";
  }
}

std::string strategyName(std::uint32_t strategy) {
  switch (strategy) {
    case HXCachingStrategyEvictable:
      return "evictable";
    case HXCachingStrategyKeep:
      return "keep";
    default:
      return "unknown";
  }
}

// Shared by the removal and synchronisation events, so both use the same parameter keys.
nlohmann::json scopeAndStrategy(const HXDataSetCacheItem& item) {
  return {{"sync_scope", scopeName(item.cachingScope())},
          {"sync_strategy", strategyName(item.cachingStrategy())}};
}

// Queues the block even when the caller is on the main thread already, so it runs on a later turn,
// after the current method has returned.
void onMain(std::function<void()> block) { platform::DispatchQueue::main().async(std::move(block)); }

}  // namespace

// ---- making ------------------------------------------------------------------------------

std::shared_ptr<HXDataSetCacheManager> HXDataSetCacheManager::sharedInstance() {
  // A function-local static is initialised once even when several threads arrive together; the
  // others wait until loading has finished.
  static const std::shared_ptr<HXDataSetCacheManager> shared = create();
  return shared;
}

// Loading is a separate step after construction. A manager made through the constructor alone
// starts with an empty list, whatever lies on disk.
std::shared_ptr<HXDataSetCacheManager> HXDataSetCacheManager::create(UsageEventRecorder recordEvent) {
  auto manager = std::make_shared<HXDataSetCacheManager>(std::move(recordEvent));
  manager->loadExistingCaches();
  return manager;
}

HXDataSetCacheManager::HXDataSetCacheManager(UsageEventRecorder recordEvent)
    : recordEvent_(std::move(recordEvent)) {}

// Walks the root folder once. Plain files, names that cannot be an id and folders whose cache or
// data set cannot be made are skipped, so one bad entry does not stop the others from loading. The
// delegate is not told of data sets found here.
void HXDataSetCacheManager::loadExistingCaches() {
  const std::string root = dataSetCachesRootFolder();
  for (const auto& name : fsx::contentsOfDirectory(root)) {
    const auto folder = std::filesystem::path(root) / name;
    if (!fsx::isDirectory(folder)) continue;
    if (isRemovedFolder(name)) {
      // A removal whose background deletion did not finish: finish it, never load it.
      platform::DispatchQueue::global(platform::Qos::Utility).async([folder] { fsx::removeItem(folder); });
      continue;
    }
    const auto id = HXDataSetId::make(name);
    // dataSetWithId takes mutex_ itself, so the lock is not held around the loop but only for the
    // insertion below.
    if (!id || dataSetWithId(name)) continue;
    auto cache = createFileCacheForDataSet(*id, root);
    auto dataSet = cache ? HXDataSetCache::initWithId(*id, cache) : nullptr;
    if (!dataSet) continue;
    platform::MutexLock lock(mutex_);
    dataSets_.push_back(std::move(dataSet));
  }
}

// ---- data sets ---------------------------------------------------------------------------

HXDataSetCacheManager::DataSets HXDataSetCacheManager::managedDataSets() const {
  // Returns a copy of the list. Callers can loop over it while data sets are added or removed, and
  // the shared pointers keep removed ones alive until the copy goes.
  platform::MutexLock lock(mutex_);
  return dataSets_;
}

std::shared_ptr<HXDataSetCache> HXDataSetCacheManager::dataSetWithId(const std::string& dataSetId) const {
  platform::MutexLock lock(mutex_);
  for (const auto& dataSet : dataSets_) {
    if (dataSet->dataSetId() == dataSetId) return dataSet;
  }
  return nullptr;
}

std::shared_ptr<HXDataSetCache> HXDataSetCacheManager::existingDataSetCacheForId(
    const std::string& dataSetId) const {
  return dataSetWithId(dataSetId);
}

// Gives nullptr both when no API key is set and when the key has no managed data set; callers
// cannot tell the two apart.
std::shared_ptr<HXDataSetCache> HXDataSetCacheManager::dataSetForCurrentCorvellaAPIKey() const {
  auto key = HXServices::currentAPIKey();
  return key ? dataSetWithId(*key) : nullptr;
}

std::shared_ptr<HXDataSetCache> HXDataSetCacheManager::addDataSet(const std::string& dataSetId,
                                                                  HXCachingScope scope) {
  recordEvent(HXLogEventName::DatasetAdded, {{"sync_scope", scopeName(scope)}});
  // An early way out for an id already managed, before anything is made on disk. iAddDataSet
  // checks again under the lock, which is the check that decides.
  if (dataSetWithId(dataSetId)) return nullptr;
  // The id names a folder: nothing is made on disk for one that cannot.
  const auto id = HXDataSetId::make(dataSetId);
  if (!id) {
    platform::devLog("HXDataSetCacheManager: no data set for an id that is no safe folder name",
                     platform::LogLevel::Error);
    return nullptr;
  }
  return iAddDataSet(*id, scope);
}

// Builds the file cache and the data set first and publishes them last, so a failure on the way
// leaves the managed list as it was.
std::shared_ptr<HXDataSetCache> HXDataSetCacheManager::iAddDataSet(const HXDataSetId& dataSetId,
                                                                   HXCachingScope scope) {
  auto cache = createFileCacheForDataSet(dataSetId, dataSetCachesRootFolder());
  auto dataSet = cache ? HXDataSetCache::initWithId(dataSetId, cache) : nullptr;
  if (!dataSet) return nullptr;
  // The scope is set before the data set enters the list, so neither the delegate nor a lookup
  // sees it with another scope first.
  dataSet->setCachingScope(scope, dataSet->cacheItem());
  assertMainThread("iAddDataSet", __LINE__);
  {
    // The search and the insertion share one lock. With two separate locks, two callers could both
    // find the id free and both insert it.
    platform::MutexLock lock(mutex_);
    for (const auto& managed : dataSets_) {
      if (managed->id() == dataSetId) return nullptr;  // added meanwhile
    }
    dataSets_.push_back(dataSet);
  }
  // Told after the lock above is released, because tellDelegate reads the delegate through
  // delegate(), which takes mutex_ as well.
  tellDelegate([&](HXDataSetCacheManagerDelegate& d) { d.dataSetManagerDidAddDataSet(*this, dataSet); },
               __LINE__);
  return dataSet;
}

// Adds the usage event to iRemoveDataSet. The sweep for inactive data sets calls iRemoveDataSet
// directly and so records no removal event.
bool HXDataSetCacheManager::removeDataSet(const std::shared_ptr<HXDataSetCache>& dataSet) {
  if (dataSet) recordEvent(HXLogEventName::DatasetRemoved, scopeAndStrategy(*dataSet->cacheItem()));
  return iRemoveDataSet(dataSet);
}

bool HXDataSetCacheManager::iRemoveDataSet(const std::shared_ptr<HXDataSetCache>& dataSet) {
  assertMainThread("iRemoveDataSet", __LINE__);
  // Looks the data set up by id and works on the managed object from here on. A null argument or
  // an id no longer managed returns false with nothing touched, so removing twice is harmless.
  auto managed = dataSet ? dataSetWithId(dataSet->dataSetId()) : nullptr;
  if (!managed) return false;
  // The key is optional, and an empty optional equals no string, so without a current key no data
  // set is held back here.
  if (managed->dataSetId() == HXServices::currentAPIKey()) {
    // Being evictable, the data set can be taken by a later inactivity sweep once another key is
    // current. It is saved at once so that the change outlasts the process.
    managed->setCachingStrategy(HXCachingStrategyEvictable);
    managed->saveToDisk();
    return false;
  }
  // Nothing of the data set may write into its folder once it has been moved away.
  workScheduler()->cancelTasksWithOwner(managed->cacheItem());
  // Tasks are owned either by the cache item or by the data set, so both owners have to be
  // cancelled.
  workScheduler()->cancelTasksWithOwner(managed);
  // The folder path is read before removeCacheFolder, as the tile cache needs the path of the
  // package inside the folder.
  const std::string folder = managed->cache()->cacheFolder();
  HXTileCache::defaultTileCache()->tilePackageCacheWasRemoved(
      HXTileCache::pathForTilePackageCacheInFolder(folder));
  managed->cache()->removeCacheFolder();
  {
    // The data set leaves the list only after its folder has been dealt with. The local pointer
    // keeps it alive for the delegate call below.
    platform::MutexLock lock(mutex_);
    std::erase(dataSets_, managed);
  }
  tellDelegate([&](HXDataSetCacheManagerDelegate& d) { d.dataSetManagerDidRemoveDataSet(*this, managed); },
               __LINE__);
  return true;
}

// Only marks the item for synchronisation and saves; no cycle is started here. A null item returns
// true with nothing changed, whereas setCachingScope returns false for one.
bool HXDataSetCacheManager::setCachingStrategy(HXCachingStrategy strategy,
                                               const std::shared_ptr<HXDataSetCacheItem>& item) {
  if (!item) return true;
  item->setCachingStrategy(strategy);
  item->setIsScheduledForSync(true);
  saveCacheInfoToDisk();
  return true;
}

// The change goes through the owning data set, which may refuse it. An item without an owner or a
// refused scope returns false, and then nothing is marked or saved.
bool HXDataSetCacheManager::setCachingScope(HXCachingScope scope,
                                            const std::shared_ptr<HXDataSetCacheItem>& item) {
  auto dataSet = item ? item->owner() : nullptr;
  if (!dataSet || !dataSet->setCachingScope(scope, item)) return false;
  item->setIsScheduledForSync(true);
  saveCacheInfoToDisk();
  return true;
}

// The time stored here is what removeDataSetsInactiveForMoreThan measures age from. Wall time is
// used on both sides, so the two values can be compared. An unknown id is ignored.
void HXDataSetCacheManager::registerActiveDataSetId(const std::string& dataSetId) {
  if (auto dataSet = dataSetWithId(dataSetId)) {
    dataSet->setLastUsedTime(platform::clock().wallNow());
    dataSet->saveToDisk();
  }
}

// Works on a copy of the list, so mutex_ is not held during the disk writes.
void HXDataSetCacheManager::saveCacheInfoToDisk() const {
  for (const auto& dataSet : managedDataSets()) dataSet->saveToDisk();
}

// The manager does not own its delegate. The result is nullptr when none was set or when it has
// been destroyed since.
std::shared_ptr<HXDataSetCacheManagerDelegate> HXDataSetCacheManager::delegate() const {
  platform::MutexLock lock(mutex_);
  return delegate_.lock();
}

void HXDataSetCacheManager::setDelegate(std::weak_ptr<HXDataSetCacheManagerDelegate> delegate) {
  platform::MutexLock lock(mutex_);
  delegate_ = std::move(delegate);
}

// The thread is checked even when there is no delegate, so a call from the wrong thread shows up
// in either case. The local shared pointer keeps the delegate alive during the call, and mutex_ is
// free by then, so the delegate may call back into the manager.
template <class Call>
void HXDataSetCacheManager::tellDelegate(Call call, int line) {
  assertMainThread("delegate call", line);
  if (auto listener = delegate()) call(*listener);
}

// A recorder given at creation replaces the usage logger; an event goes to one of them, not to
// both.
void HXDataSetCacheManager::recordEvent(HXLogEventName name, nlohmann::json parameters) const {
  if (recordEvent_) {
    recordEvent_(name, std::move(parameters));
  } else {
    HXLogger::eventWithName(name, HXLogDomain::DatasetManager, std::move(parameters));
  }
}

// ---- paths -------------------------------------------------------------------------------

// The path operations are the data set's own (HXDataSetPaths), kept here for the manager's callers.
std::string HXDataSetCacheManager::dataSetCachesRootFolder() const {
  return HXDataSetPaths::dataSetCachesRootFolder();
}

std::optional<std::string> HXDataSetCacheManager::pathForCachingDataSetId(
    const std::string& dataSetId) const {
  return HXDataSetPaths::pathForCachingDataSetId(dataSetId);
}

std::optional<std::string> HXDataSetCacheManager::pathForCachingUrl(const std::string& url,
                                                                    const std::string& dataSetId) const {
  return HXDataSetPaths::pathForCachingUrl(url, dataSetId);
}

std::optional<std::string> HXDataSetCacheManager::pathForCachedUrl(const std::string& url,
                                                                   const std::string& dataSetId) const {
  return HXDataSetPaths::pathForCachedUrl(url, dataSetId);
}

// Copies the text byte for byte. An empty text gives empty Bytes, while nullopt means that there
// was no data to return.
std::optional<HXFileCache::Bytes> HXDataSetCacheManager::dataForCachedUrl(
    const std::string& url, const std::string& dataSetId) const {
  auto text = HXDataSetPaths::dataForCachedUrl(url, dataSetId);
  if (!text) return std::nullopt;
  return HXFileCache::Bytes(text->begin(), text->end());
}

// Takes an HXDataSetId and not a plain string, so only an id accepted by HXDataSetId::make becomes
// part of a path. With the base "/caches/datasets" and the id "abc" the folder is
// "/caches/datasets/abc".
std::shared_ptr<HXFileCache> HXDataSetCacheManager::createFileCacheForDataSet(const HXDataSetId& dataSetId,
                                                                              const std::string& baseFolder) {
  return HXFileCache::newWithFolder((std::filesystem::path(baseFolder) / dataSetId.text()).string());
}

// ---- synchronisation ---------------------------------------------------------------------

std::shared_ptr<HXDataSetCacheWorkScheduler> HXDataSetCacheManager::workScheduler() const {
  // The lock covers the test, the creation and the start, so concurrent first calls share one
  // scheduler and none gets it before it was started.
  platform::MutexLock lock(mutex_);
  if (!workScheduler_) {
    workScheduler_ = HXDataSetCacheWorkScheduler::create();
    workScheduler_->start();
  }
  return workScheduler_;
}

// Null until the first cycle begins. After a cycle it still holds that cycle's operation, until
// the next cycle replaces it.
std::shared_ptr<platform::Operation> HXDataSetCacheManager::syncOperation() const { return syncOperation_; }

void HXDataSetCacheManager::synchronizeContent(Completion completion) {
  const auto current = dataSetForCurrentCorvellaAPIKey();
  CacheItems items;
  for (const auto& dataSet : managedDataSets()) {
    // Each data set is tested once, so the current one is not added twice when its strategy is
    // Keep. If there is no current data set, the null pointer matches nothing in the list.
    if (dataSet->cachingStrategy() == HXCachingStrategyKeep || dataSet == current) {
      for (const auto& item : dataSet->allCacheItems()) items.push_back(item);
    }
  }
  synchronizeCacheItems(items, std::move(completion));
}

void HXDataSetCacheManager::synchronizeCurrentDataSetContent(Completion perItemCompletion) {
  if (auto current = dataSetForCurrentCorvellaAPIKey()) {
    // The empty second argument means that only the per-item completion is used; no completion is
    // attached to the cycle.
    synchronizeCacheItems(current->allCacheItems(), {}, std::move(perItemCompletion));
  } else if (perItemCompletion) {
    perItemCompletion(
        HXSDKError(HXErrorCode::DataLoadingFailed, {{"msg", "No data set for the current API key"}}));
  }
}

void HXDataSetCacheManager::synchronizeCacheItems(const CacheItems& items, Completion completion,
                                                  Completion perItemCompletion) {
  // Checked before anything is recorded, so a refusal leaves a running cycle and its maps
  // untouched. The completions are called directly, before this method returns.
  if (HXServices::currentOfflineMode()) {
    const HXError refused = HXSDKError(HXErrorCode::SynchronisationRefusedOffline, {});
    if (completion) completion(refused);
    if (perItemCompletion) {
      for (std::size_t i = 0; i < items.size(); ++i) perItemCompletion(refused);
    }
    return;
  }
  // Only items new to the cycle come back. Those already running or finished in it are not started
  // a second time.
  const CacheItems fresh = scheduleCacheItemsForSync(items);

  // Each given item's completion waits for the item's run in this cycle; an item that has
  // already ended in it is answered with that run's outcome.
  if (perItemCompletion) {
    for (const auto& item : items) {
      if (!item) continue;
      auto running = syncingCacheItems_.find(item->cachingItemId());
      // The object is compared as well as the id, because the map may hold a different item under
      // the same id, whose end would say nothing about this one.
      if (running != syncingCacheItems_.end() && running->second == item) {
        // An item given twice runs once but is entered twice here, so its completion is called
        // twice.
        itemCompletions_[item->cachingItemId()].push_back(perItemCompletion);
      } else {
        onMain([perItemCompletion, item] { perItemCompletion(item->syncResult()); });
      }
    }
  }

  // The blocks below hold the manager weakly, so waiting tasks do not keep it alive; if it has
  // gone, they do nothing.
  std::weak_ptr<HXDataSetCacheManager> weakSelf = shared_from_this();
  for (const auto& item : fresh) {
    auto dataSet = item->owner();
    if (!dataSet) {
      // An item whose data set is gone has nothing to fetch into: it ends, cancelled, on
      // a later turn.
      item->setSyncResult(HXDataSetCacheItem::createSyncResultWithErrors({}, true));
      onMain([weakSelf, item] {
        if (auto self = weakSelf.lock()) self->cacheItemGraphEnded(item);
      });
      continue;
    }
    // The scoping task belongs to the data set, so several items of one data set may receive the
    // same task. Each adds its own block to it.
    auto scoping = dataSet->getOrCreateTaskForScopingDataSetSize();
    // The block is stored in the task, so a strong pointer to the task inside it would form a
    // cycle and the task would never be freed.
    std::weak_ptr<HXDataSetUrlDownloadTask> weakScoping = scoping;
    scoping->addMainQueueCompletionBlock([weakSelf, item, weakScoping] {
      auto self = weakSelf.lock();
      auto ended = weakScoping.lock();
      if (self && ended) self->scopingTaskEnded(item, *ended);
    });
    // A task that has a scheduler was added earlier, for another item or by a size fetch, and must
    // not be added again.
    if (!scoping->scheduler()) workScheduler()->addWorkItems({scoping}, true);
  }

  if (!completion) return;
  if (isSyncing_) {
    // The cycle's operation is started when the cycle ends, which releases this block. Failures of
    // single items are not passed on here; they reach the per-item completions.
    syncOperation_->addMainQueueCompletionBlock([completion] { completion(std::nullopt); });
  } else {
    // Nothing was recorded and no cycle runs: nothing to wait for.
    onMain([completion] { completion(std::nullopt); });
  }
}

// Records items and their data sets in the cycle, opens a cycle if none runs, and returns the
// items that are new. Null items are skipped, and an item without a data set is recorded on its
// own.
HXDataSetCacheManager::CacheItems HXDataSetCacheManager::scheduleCacheItemsForSync(const CacheItems& items) {
  assertMainThread("scheduleCacheItemsForSync", __LINE__);
  CacheItems newItems;
  DataSets newDataSets;
  for (const auto& item : items) {
    if (!item) continue;
    const std::string& itemId = item->cachingItemId();
    // Looking into the finished map too is what limits an item to one run per cycle. The map is
    // emptied when the cycle ends, so the item can run again in the next one.
    if (!syncingCacheItems_.count(itemId) && !finishedCacheItems_.count(itemId)) {
      syncingCacheItems_[itemId] = item;
      newItems.push_back(item);
    }
    if (auto dataSet = item->owner()) {
      const std::string& dataSetId = dataSet->dataSetId();
      if (!syncingCaches_.count(dataSetId) && !finishedCaches_.count(dataSetId)) {
        syncingCaches_[dataSetId] = dataSet;
        newDataSets.push_back(dataSet);
      }
    }
  }
  // Comes after the maps are filled, because setIsSyncing(true) requires a syncing item. A request
  // made during a cycle skips this block and joins the operation already there.
  if (!isSyncing_ && !syncingCacheItems_.empty()) {
    syncOperation_ = std::make_shared<platform::Operation>();
    syncOperation_->setName("HXDataSetCacheManager.syncOp");
    setIsSyncing(true);
    tellDelegate([&](HXDataSetCacheManagerDelegate& d) { d.dataSetManagerWillStartSynchronizing(*this); },
                 __LINE__);
  }
  // The delegate hears of the cycle first, then of its new data sets, then of its new items. All
  // of this happens before synchronizeCacheItems creates or schedules a task for them.
  for (const auto& dataSet : newDataSets) {
    tellDelegate(
        [&](HXDataSetCacheManagerDelegate& d) {
          d.dataSetManagerWillStartSynchronizingDataSet(*this, dataSet);
        },
        __LINE__);
  }
  for (const auto& item : newItems) {
    tellDelegate(
        [&](HXDataSetCacheManagerDelegate& d) { d.dataSetManagerWillStartSynchronizingItem(*this, item); },
        __LINE__);
  }
  return newItems;
}

// Decides whether the item's own graph runs, now that the data set's sync file task has ended in
// whatever way.
void HXDataSetCacheManager::scopingTaskEnded(const std::shared_ptr<HXDataSetCacheItem>& item,
                                             const HXDataSetCacheTask& scoping) {
  auto dataSet = item->owner();
  const bool removed = !dataSet || !fsx::isDirectory(dataSet->cache()->cacheFolder());
  // A failed fetch alone does not end the item. If scoping ended with an error but the item still
  // has sync resources, the graph runs with those; without any, the item ends with the scoping
  // error.
  const bool fetched = scoping.status() == HXDataSetCacheTaskStatus::Finished && !scoping.error();
  // A data set removed meanwhile is not synchronised into a folder that has gone (nor is
  // its folder made again); one that never got its sync file has nothing to fetch, which
  // is no success.
  if (removed || (!fetched && item->syncResources().empty())) {
    std::vector<HXError> errors;
    if (auto error = scoping.error()) errors.push_back(*error);
    // The second argument marks the result as cancelled. It is true for a removed data set even if
    // the scoping task itself succeeded.
    item->setSyncResult(HXDataSetCacheItem::createSyncResultWithErrors(
        errors, removed || scoping.status() == HXDataSetCacheTaskStatus::Cancelled));
    cacheItemGraphEnded(item);
    return;
  }
  // The last task stands for the end of the whole graph, so the list must not be empty and its
  // last task must end after the others.
  auto tasks = item->getTasksForCaching();
  std::weak_ptr<HXDataSetCacheManager> weakSelf = shared_from_this();
  tasks.back()->addMainQueueCompletionBlock([weakSelf, item] {
    if (auto self = weakSelf.lock()) self->cacheItemGraphEnded(item);
  });
  workScheduler()->addWorkItems(tasks, true);
}

void HXDataSetCacheManager::cacheItemGraphEnded(const std::shared_ptr<HXDataSetCacheItem>& item) {
  // The waiting completions are taken out first. The delegate calls made below may start a new run
  // of the same item, and completions registered for that run must not be answered with this
  // result.
  std::vector<Completion> completions;
  if (auto waiting = itemCompletions_.find(item->cachingItemId()); waiting != itemCompletions_.end()) {
    completions = std::move(waiting->second);
    itemCompletions_.erase(waiting);
  }
  manageCacheItemFinishedSync(item);
  // Called after the cycle state is up to date. They are answered even if
  // manageCacheItemFinishedSync returned early.
  for (const auto& completion : completions) completion(item->syncResult());
}

void HXDataSetCacheManager::manageCacheItemFinishedSync(const std::shared_ptr<HXDataSetCacheItem>& item) {
  assertMainThread("manageCacheItemFinishedSync", __LINE__);
  const std::string& itemId = item->cachingItemId();
  auto running = syncingCacheItems_.find(itemId);
  // Leaves the cycle alone when the item is not running in it, for instance when its end is
  // reported twice or another object holds the id.
  if (running == syncingCacheItems_.end() || running->second != item) return;
  syncingCacheItems_.erase(running);
  finishedCacheItems_[itemId] = item;
  tellDelegate(
      [&](HXDataSetCacheManagerDelegate& d) { d.dataSetManagerDidFinishSynchronizingItem(*this, item); },
      __LINE__);

  // An item whose data set is gone has no data set to end; the cycle still ends with it.
  if (auto dataSet = item->owner()) {
    // With two items of one data set in the cycle, the end of the first finds the second here and
    // returns; the end of the second passes the loop and closes the data set.
    for (const auto& [id, other] : syncingCacheItems_) {
      if (other->owner() == dataSet) return;  // the data set has more to do
    }
    // Must come before setIsSyncing below, which requires both syncing maps to be empty when the
    // last item has ended.
    syncingCaches_.erase(dataSet->dataSetId());
    finishedCaches_[dataSet->dataSetId()] = dataSet;
    saveCacheInfoToDisk();
    setIsSyncing(!syncingCacheItems_.empty());
    recordEvent(HXLogEventName::DatasetSynchronized, scopeAndStrategy(*item));
    tellDelegate(
        [&](HXDataSetCacheManagerDelegate& d) {
          d.dataSetManagerDidFinishSynchronizingDataSet(*this, dataSet);
        },
        __LINE__);
  } else {
    setIsSyncing(!syncingCacheItems_.empty());
  }

  if (isSyncing_) return;
  // Cleared before the operation starts, so that a synchronisation requested by a completion or
  // the delegate finds empty maps. With the finished entries still there, its items would be taken
  // as done and not run.
  resetSyncStateVariables();
  syncOperation_->start();
  tellDelegate([&](HXDataSetCacheManagerDelegate& d) { d.dataSetManagerDidFinishSynchronizing(*this); },
               __LINE__);
  // Comes last, when the cycle is closed, so the sweep does not remove data sets from under a
  // running cycle.
  removeDataSetsInactiveForMoreThan(kInactiveDataSetAge);
}

void HXDataSetCacheManager::resetSyncStateVariables() {
  syncingCaches_.clear();
  finishedCaches_.clear();
  syncingCacheItems_.clear();
  finishedCacheItems_.clear();
}

// Sets the flag and checks that it agrees with the maps. The finished maps are not checked,
// because they are cleared only afterwards by resetSyncStateVariables.
void HXDataSetCacheManager::setIsSyncing(bool syncing) {
  assertMainThread("setIsSyncing", __LINE__);
  isSyncing_ = syncing;
  if (syncing) {
    platform::requireCondition(!syncingCacheItems_.empty(), "syncingCacheItems.count > 0", "setIsSyncing",
                               __FILE__, __LINE__);
  } else {
    platform::requireCondition(syncingCacheItems_.empty() && syncingCaches_.empty(),
                               "syncingCacheItems.count == 0 && syncingCaches.count == 0", "setIsSyncing",
                               __FILE__, __LINE__);
  }
}

// Passes on the items of all managed data sets; those not running are filtered out by the method
// called.
void HXDataSetCacheManager::cancelSynchronization() {
  CacheItems items;
  for (const auto& dataSet : managedDataSets()) {
    for (const auto& item : dataSet->allCacheItems()) items.push_back(item);
  }
  cancelSynchronizationOfCacheItems(items);
}

// Cancels tasks but leaves the maps alone. An item leaves the cycle when the end of its tasks
// reaches cacheItemGraphEnded, so isSyncing() can still be true when this returns.
void HXDataSetCacheManager::cancelSynchronizationOfCacheItems(const CacheItems& items) {
  assertMainThread("cancelSynchronizationOfCacheItems", __LINE__);
  for (const auto& item : items) {
    // A null item is mapped to end() and so skipped like one that is not running.
    auto running = item ? syncingCacheItems_.find(item->cachingItemId()) : syncingCacheItems_.end();
    if (running != syncingCacheItems_.end() && running->second == item)
      workScheduler()->cancelTasksWithOwner(item);
  }
}

// Runs outside the cycle: isSyncing_ and the maps stay as they are. The delegate given here hears
// the calls, not the one set by setDelegate, and the blocks hold it and the manager strongly until
// they have run.
void HXDataSetCacheManager::fetchSyncSizesForDataSetCaches(
    const DataSets& dataSets, std::shared_ptr<HXDataSetCacheManagerDelegate> delegate) {
  assertMainThread("fetchSyncSizesForDataSetCaches", __LINE__);
  auto self = shared_from_this();
  if (delegate) delegate->dataSetManagerWillStartFetchingSyncSizes(*this);
  // The aggregate ends once every sync file has been fetched, but its main-thread
  // continuation may arrive before those of the data sets (which follow each data set's
  // reading of its file): the end is told once all of them, and the aggregate's, have run.
  auto remaining = std::make_shared<std::size_t>(1);
  auto arrive = [self, delegate, remaining] {
    // The count starts at 1 for the aggregate and grows by one for each data set. Two data sets
    // make 3, so the third arrival saves and reports the end. For an empty list the aggregate's
    // arrival alone does so.
    if (--*remaining > 0) return;
    self->saveCacheInfoToDisk();
    if (delegate) delegate->dataSetManagerDidFinishFetchingSyncSizes(*self);
  };
  auto aggregate = std::make_shared<HXDataSetCacheTask>();
  aggregate->setName("SyncSize aggregate operation");
  for (const auto& dataSet : dataSets) {
    if (!dataSet) continue;
    auto scoping = dataSet->getOrCreateTaskForScopingDataSetSize();
    if (delegate) delegate->dataSetManagerWillStartFetchingSyncSizesForDataSet(*this, dataSet);
    // The counter needs no lock, because it is raised in this method and lowered in main queue
    // blocks, both on the main thread.
    ++*remaining;
    scoping->addMainQueueCompletionBlock([self, delegate, dataSet, arrive] {
      assertMainThread("dataSetManagerDidFetchSyncSizesForDataSet", __LINE__);
      if (delegate) delegate->dataSetManagerDidFetchSyncSizesForDataSet(*self, dataSet);
      arrive();
    });
    // The dependency holds the aggregate back until this scoping task has ended.
    aggregate->addDependency(scoping);
  }
  aggregate->addMainQueueCompletionBlock([arrive] {
    assertMainThread("dataSetManagerDidFinishFetchingSyncSizes", __LINE__);
    arrive();
  });
  workScheduler()->addWorkItems({aggregate}, true);
}

// Loops over a copy of the list, since iRemoveDataSet erases from the original. Data sets that are
// not evictable, belong to the current key or are syncing stay, whatever their age.
void HXDataSetCacheManager::removeDataSetsInactiveForMoreThan(double seconds) {
  const auto now = platform::clock().wallNow();
  const auto current = HXServices::currentAPIKey();
  for (const auto& dataSet : managedDataSets()) {
    if (dataSet->cachingStrategy() != HXCachingStrategyEvictable) continue;
    if (dataSet->dataSetId() == current || dataSet->isSyncing()) continue;
    // Age in seconds of wall time. With the limit of 604800, a data set last used 8 days ago
    // (691200) goes and one used 6 days ago (518400) stays. If the clock was set back, the age can
    // be negative, which keeps the data set under a positive limit.
    const double age = std::chrono::duration<double>(now - dataSet->lastUsedTime()).count();
    if (age >= seconds) iRemoveDataSet(dataSet);
  }
}

// Reads the cycle maps without a lock, so it belongs on the main thread like the code that changes
// them.
std::string HXDataSetCacheManager::debugDescription() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  auto yesNo = [](bool value) { return std::string(value ? "YES" : "NO"); };
  std::string text =
      "<HXDataSetCacheManager " + std::string(address) + ": isSyncing=" + yesNo(isSyncing_) + ">";
  // Writes a title with the number of entries, then one line for each data set with two flags:
  // whether the data set is syncing and whether its cache item is, as in "name (YES, NO)".
  auto list = [&](const char* title, const std::map<std::string, std::shared_ptr<HXDataSetCache>>& caches) {
    text += "\n    " + std::string(title) + "[ " + std::to_string(caches.size()) + " ]";
    for (const auto& [id, dataSet] : caches) {
      text += "\n        " + dataSet->name() + " (" + yesNo(dataSet->isSyncing()) + ", " +
              yesNo(dataSet->cacheItem()->isSyncing()) + ")";
    }
  };
  list("syncingCaches", syncingCaches_);
  list("finishedCaches", finishedCaches_);
  return text;
}

}  // namespace corvella
