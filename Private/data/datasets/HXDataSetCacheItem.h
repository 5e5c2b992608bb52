#pragma once
// The unit of a data set that the data-set manager synchronises: the caching strategy and
// scope chosen for it, what the last synchronisation achieved, the groups of URLs to
// fetch with one task priority per group, and the URLs that dropped out of the groups.
//
// For each synchronisation it builds a graph of cache tasks (getTasksForCaching): a start
// task, one download per URL, an unzip after each tile-package download, a
// switch-to-online-tiles and a trim task when URLs dropped out (the trim after every
// download and unzip), and an aggregate task that depends on all of them (and on the start
// task, so that the graph always runs in order). When the
// aggregate has ended the item records the outcome. Fields are guarded: the graph's
// completions run on the operation machinery's threads while the manager reads the item
// on the main thread.
//
// Between runs the item lives as a twelve-key dictionary in its data set's JSON file.
// Timestamps are seconds since 1970 (0 stands for "never"); sizes are 64-bit.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Private/data/caches/HXFileCache.h"
#include "Private/data/datasets/HXDataSetCacheTask.h"
#include "Public/data/base/HXError.h"
#include "Public/data/datasets/HXCachingScope.h"
#include "Public/data/datasets/HXUrlResourceGroup.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXDataSetCache;
class HXDataSetCacheItem;

// The user-info key of a failed synchronisation's list of errors.
inline constexpr char HXSyncUnderlyingErrorKey[] = "syncContent::underlyingError";

// Hears each synchronisation of an item start and end (on the operation machinery's
// threads, not the main thread).
class HXDataSetCacheItemDelegate {
 public:
  virtual ~HXDataSetCacheItemDelegate() = default;
  virtual void syncStarted(HXDataSetCacheItem& item) = 0;
  virtual void syncFinished(HXDataSetCacheItem& item) = 0;
};

class HXDataSetCacheItem : public std::enable_shared_from_this<HXDataSetCacheItem> {
 public:
  using Date = platform::WallTime;
  using Groups = std::vector<std::shared_ptr<HXUrlResourceGroup>>;
  using Tasks = std::vector<std::shared_ptr<HXDataSetCacheTask>>;
  // Seconds a file of an image group stays fresh without asking the backend.
  static constexpr double kImageMaxAge = 7200;

  // A new item: strategy Keep, scope Basic, the entry class's language ("en" without one).
  static std::shared_ptr<HXDataSetCacheItem> initWithId(const std::string& itemId);
  // An item from its stored form; missing keys give 0, false or none.
  static std::shared_ptr<HXDataSetCacheItem> initWithDictionary(const nlohmann::json& dictionary);
  // The same from JSON bytes; bytes that do not parse give an item of zeros.
  static std::shared_ptr<HXDataSetCacheItem> initWithData(const std::string& bytes);

  nlohmann::json asDictionary() const;
  std::string asData() const;

  // Updates the removal candidates, then stores the groups and their priorities.
  void setSyncResources(Groups groups, std::vector<unsigned> priorities);
  // 7200 s for "images" and "externalimages"; none for every other type.
  static std::optional<double> maxAgeForResourceGroup(const HXUrlResourceGroup& group);

  // The start and the aggregate task of a new graph (the others hang between them).
  Tasks getTasksForCaching();
  // None when not cancelled and without errors; else 101600 (cancelled) or 101610, with
  // the errors under HXSyncUnderlyingErrorKey when there are any.
  static std::optional<HXError> createSyncResultWithErrors(const std::vector<HXError>& errors,
                                                           bool cancelled);
  // Merges an error into the sync result (101610) under the URL's path, or the error's
  // domain without a URL.
  void addSyncResult(const HXError& error, const std::optional<std::string>& url);

  // URLs that left the groups and whose files the next graph deletes; a URL whose file a
  // current group downloads (by file, not by text) is none. A candidate goes once its file
  // has been deleted.
  std::set<std::string> removalCandidates() const;
  void updateRemovalCandidatesConsideringNewSyncResources(const Groups& groups);

  // "<HXDataSetCacheItem 0x…>: <name> (syncing=YES|NO)"
  std::string debugDescription() const;

  const std::string& cachingItemId() const { return cachingItemId_; }
  bool isCached() const;
  void setIsCached(bool cached);
  bool isSyncing() const;
  void setIsSyncing(bool syncing);
  bool isScheduledForSync() const;
  void setIsScheduledForSync(bool scheduled);
  bool removeCachedTilePackage() const;
  std::optional<std::string> name() const;
  void setName(std::optional<std::string> name);
  std::optional<std::string> language() const;
  void setLanguage(std::optional<std::string> language);
  HXCachingStrategy cachingStrategy() const;
  void setCachingStrategy(HXCachingStrategy strategy);
  HXCachingScope cachingScope() const;
  void setCachingScope(HXCachingScope scope);
  HXCachingScope currentlyCachedScope() const;
  void setCurrentlyCachedScope(HXCachingScope scope);
  std::optional<Date> cachedTimestamp() const;
  void setCachedTimestamp(std::optional<Date> date);
  std::uint64_t cachedSize() const;
  void setCachedSize(std::uint64_t size);
  std::optional<Date> syncTimestamp() const;
  void setSyncTimestamp(std::optional<Date> date);
  std::optional<HXError> syncResult() const;
  void setSyncResult(std::optional<HXError> result);
  std::uint64_t syncSize() const;
  void setSyncSize(std::uint64_t size);
  std::optional<Date> syncStart() const;
  Groups syncResources() const;
  std::vector<unsigned> syncPriorities() const;
  std::shared_ptr<HXDataSetCache> owner() const;
  void setOwner(std::weak_ptr<HXDataSetCache> owner);
  std::shared_ptr<HXFileCache> cache() const;
  void setCache(std::shared_ptr<HXFileCache> cache);
  std::shared_ptr<HXDataSetCacheItemDelegate> delegate() const;
  void setDelegate(std::weak_ptr<HXDataSetCacheItemDelegate> delegate);

  explicit HXDataSetCacheItem(std::string itemId);

 private:
  struct GraphRun;
  void graphStarted(GraphRun& run);
  void graphEnded(GraphRun& run, const HXDataSetCacheTask& aggregate);
  // Drops the trimmed candidates whose files are gone.
  void forgetTrimmedCandidates(const std::set<std::string>& urls);
  std::string dataSetIdForDownloads() const;

  const std::string cachingItemId_;
  mutable platform::Mutex mutex_;  // the fields below
  bool isCached_ CORVELLA_GUARDED_BY(mutex_) = false;
  bool isSyncing_ CORVELLA_GUARDED_BY(mutex_) = false;
  bool isScheduledForSync_ CORVELLA_GUARDED_BY(mutex_) = false;
  bool removeCachedTilePackage_ CORVELLA_GUARDED_BY(mutex_) = false;
  std::optional<std::string> name_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> language_ CORVELLA_GUARDED_BY(mutex_);
  HXCachingStrategy cachingStrategy_ CORVELLA_GUARDED_BY(mutex_) = HXCachingStrategyEvictable;
  HXCachingScope cachingScope_ CORVELLA_GUARDED_BY(mutex_) = HXCachingScopeBasic;
  HXCachingScope currentlyCachedScope_ CORVELLA_GUARDED_BY(mutex_) = HXCachingScopeBasic;
  std::optional<Date> cachedTimestamp_ CORVELLA_GUARDED_BY(mutex_);
  std::uint64_t cachedSize_ CORVELLA_GUARDED_BY(mutex_) = 0;
  std::optional<Date> syncTimestamp_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<HXError> syncResult_ CORVELLA_GUARDED_BY(mutex_);
  std::uint64_t syncSize_ CORVELLA_GUARDED_BY(mutex_) = 0;
  std::weak_ptr<HXDataSetCache> owner_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<HXFileCache> cache_ CORVELLA_GUARDED_BY(mutex_);
  std::weak_ptr<HXDataSetCacheItemDelegate> delegate_ CORVELLA_GUARDED_BY(mutex_);
  Groups syncResources_ CORVELLA_GUARDED_BY(mutex_);
  std::vector<unsigned> syncPriorities_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<Date> syncStart_ CORVELLA_GUARDED_BY(mutex_);
  std::set<std::string> removalCandidates_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
