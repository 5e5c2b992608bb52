/*
 * Keeps the state of one synchronisable item and builds the task graph that brings its files up to
 * date. New groups first turn the URLs that left into removal candidates; a graph is then built
 * from a locked copy of groups, priorities, candidates and scope, with downloads and unzips ahead
 * of the trim and the aggregate task last. The completions of the start and aggregate tasks write
 * the outcome back and tell the delegate. State that several threads use sits behind the item's
 * mutex, which is released before the delegate is called; where a run's mutex is needed too, it is
 * taken first.
 */
#include "Private/data/datasets/HXDataSetCacheItem.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Private/data/caches/HXOfflineBundleHelper.h"
#include "Private/data/caches/HXTileCache.h"
#include "Private/data/datasets/HXDataSetCache.h"
#include "Private/data/datasets/HXDataSetCacheTrimTask.h"
#include "Private/data/datasets/HXDataSetUrlDownloadTask.h"
#include "Private/data/datasets/HXSwitchToOnlineTilesTask.h"
#include "Private/data/datasets/HXTilePackageUnzipTask.h"
#include "Private/data/services/HXServices.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/number_text.h"
#include "platform/json/json_parse.h"
#include "platform/net/url.h"

namespace corvella {

namespace {

using Json = nlohmann::json;

// A missing key and a value of another type both read as empty text, so a damaged file cannot make
// the typed get throw.
std::string textOf(const Json& dictionary, const char* key) {
  auto found = dictionary.find(key);
  return found != dictionary.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Accepts numbers as well as JSON booleans: 1 and 0.5 read as true, 0 as false. Text, null and a
// missing key are false.
bool boolOf(const Json& dictionary, const char* key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end()) return false;
  if (found->is_boolean()) return found->get<bool>();
  return found->is_number() && found->get<double>() != 0;
}

// Non-negative whole numbers; anything else reads as 0.
std::uint64_t unsignedOf(const Json& dictionary, const char* key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end() || !found->is_number()) return 0;
  // The unsigned test must come first, because the library's integer test is also true for
  // unsigned values. Values above the signed 64-bit maximum are thus kept, while a signed -5 falls
  // to the next line and becomes 0.
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  if (found->is_number_integer()) return std::max<std::int64_t>(found->get<std::int64_t>(), 0);
  const double value = found->get<double>();
  // Converting a double that the integer type cannot hold is undefined in C++, hence the clamp
  // before the cast. A fraction is cut: 2.9 is meant to read as 2, and -3.5 gives 0.
  return value > 0 ? static_cast<std::uint64_t>(platform::clampedInt64(value)) : 0;
}

std::uint32_t unsigned32Of(const Json& dictionary, const char* key) {
  return static_cast<std::uint32_t>(unsignedOf(dictionary, key));
}

// Seconds since 1970; 0 (what "never" has always been written as) and a missing key are none.
std::optional<platform::WallTime> dateOf(const Json& dictionary, const char* key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end() || !found->is_number()) return std::nullopt;
  // Beyond some thousands of years a number is no date the clock can hold.
  const double value = found->get<double>();
  // Written as a negated "less than" so that NaN, for which every such comparison is false, is
  // refused too.
  if (!(std::abs(value) < 1e11)) return std::nullopt;
  // The cast cuts toward zero, so 0.7 becomes 0 and counts as no date by the next test.
  const auto seconds = static_cast<std::int64_t>(value);
  if (seconds == 0) return std::nullopt;
  return platform::WallTime(std::chrono::seconds(seconds));
}

// Inverse of dateOf at whole-second precision. The floor rounds down before 1970 as well: half a
// second before the epoch gives -1, not 0, and so does not turn into "never".
std::int64_t secondsOf(const std::optional<platform::WallTime>& date) {
  if (!date) return 0;
  return std::chrono::floor<std::chrono::seconds>(*date).time_since_epoch().count();
}

// Null groups are skipped, and a URL that stands in several groups appears once.
std::set<std::string> urlsOf(const HXDataSetCacheItem::Groups& groups) {
  std::set<std::string> urls;
  for (const auto& group : groups) {
    if (group) urls.insert(group->urls().begin(), group->urls().end());
  }
  return urls;
}

}  // namespace

// The two ends of one graph meet here: whichever completion runs first marks the start,
// so that an item is never left syncing by a start completion that comes in late.
struct HXDataSetCacheItem::GraphRun {
  // The scope is fixed when the graph is built. A change of the item's scope while the graph runs
  // therefore does not alter what graphEnded records as cached.
  explicit GraphRun(HXCachingScope startScope) : scope(startScope) {}
  platform::Mutex mutex;  // started, scope
  bool started CORVELLA_GUARDED_BY(mutex) = false;
  HXCachingScope scope CORVELLA_GUARDED_BY(mutex) = HXCachingScopeBasic;
};

// ---- making and storing ------------------------------------------------------------------

HXDataSetCacheItem::HXDataSetCacheItem(std::string itemId) : cachingItemId_(std::move(itemId)) {}

// The strategy is set here because the field's own default is Evictable, not Keep. Nobody else can
// hold the new item yet; the lock keeps to the rule that guarded fields are touched only under the
// mutex.
std::shared_ptr<HXDataSetCacheItem> HXDataSetCacheItem::initWithId(const std::string& itemId) {
  auto item = std::make_shared<HXDataSetCacheItem>(itemId);
  platform::MutexLock lock(item->mutex_);
  item->cachingStrategy_ = HXCachingStrategyKeep;
  item->language_ = HXServices::currentLanguage();
  return item;
}

std::shared_ptr<HXDataSetCacheItem> HXDataSetCacheItem::initWithDictionary(const Json& dictionary) {
  // Anything but an object, such as the null value initWithData passes for unparsable bytes, is
  // replaced by an empty object. The conditional yields a temporary, whose life the const
  // reference extends to the end of the function.
  const Json& d = dictionary.is_object() ? dictionary : Json::object();
  auto item = std::make_shared<HXDataSetCacheItem>(textOf(d, "cachingItemId"));
  platform::MutexLock lock(item->mutex_);
  item->cachingStrategy_ = static_cast<HXCachingStrategy>(unsigned32Of(d, "cachingStrategy"));
  auto language = d.find("language");
  // Language and name stay none when the key is missing or not text, unlike the item id, which
  // becomes empty text.
  if (language != d.end() && language->is_string()) item->language_ = language->get<std::string>();
  auto name = d.find("name");
  if (name != d.end() && name->is_string()) item->name_ = name->get<std::string>();
  item->cachingScope_ = static_cast<HXCachingScope>(unsigned32Of(d, "cachingScope"));
  item->currentlyCachedScope_ = static_cast<HXCachingScope>(unsigned32Of(d, "currentlyCachedScope"));
  item->isCached_ = boolOf(d, "isCached");
  item->isScheduledForSync_ = boolOf(d, "isScheduledForSync");
  item->cachedTimestamp_ = dateOf(d, "cachedTimestamp");
  item->syncTimestamp_ = dateOf(d, "syncTimestamp");
  item->cachedSize_ = unsignedOf(d, "cachedSize");
  item->syncSize_ = unsignedOf(d, "syncSize");
  return item;
}

std::shared_ptr<HXDataSetCacheItem> HXDataSetCacheItem::initWithData(const std::string& bytes) {
  return initWithDictionary(platform::parseJson(bytes).value_or(Json()));
}

Json HXDataSetCacheItem::asDictionary() const {
  platform::MutexLock lock(mutex_);
  // All twelve values are read under one lock, so they belong to the same moment. A missing
  // language is written as "en" and a missing name as "", so both come back as present values
  // after a reload. Whether a synchronisation runs, its result, the groups and the removal
  // candidates are not stored; a loaded item starts without them.
  return Json{{"cachingStrategy", static_cast<std::uint32_t>(cachingStrategy_)},
              {"cachingItemId", cachingItemId_},
              {"language", language_.value_or("en")},
              {"name", name_.value_or("")},
              {"cachingScope", static_cast<std::uint32_t>(cachingScope_)},
              {"currentlyCachedScope", static_cast<std::uint32_t>(currentlyCachedScope_)},
              {"isCached", isCached_},
              {"isScheduledForSync", isScheduledForSync_},
              {"cachedTimestamp", secondsOf(cachedTimestamp_)},
              {"syncTimestamp", secondsOf(syncTimestamp_)},
              {"cachedSize", cachedSize_},
              {"syncSize", syncSize_}};
}

// The item's texts must be valid UTF-8: dump, with its default settings, throws on other bytes.
std::string HXDataSetCacheItem::asData() const { return asDictionary().dump(); }

// ---- groups ------------------------------------------------------------------------------

void HXDataSetCacheItem::setSyncResources(Groups groups, std::vector<unsigned> priorities) {
  // Must run before the groups are replaced, since it compares the new groups with those still
  // stored in syncResources_.
  updateRemovalCandidatesConsideringNewSyncResources(groups);
  // Gives exactly one priority per group: missing ones become 0, surplus ones are cut. It has to
  // precede the move of groups, whose size it reads.
  priorities.resize(groups.size(), 0);
  platform::MutexLock lock(mutex_);
  syncResources_ = std::move(groups);
  syncPriorities_ = std::move(priorities);
}

void HXDataSetCacheItem::updateRemovalCandidatesConsideringNewSyncResources(const Groups& groups) {
  const auto incoming = urlsOf(groups);
  bool hasTiles = false;
  for (const auto& group : groups) hasTiles |= group && group->type() == HXUrlResourceGroupType_MapTiles;
  platform::MutexLock lock(mutex_);
  // Candidates add up over several calls until a trim or a returning URL removes them. With stored
  // groups {a, b} and new groups {b, c}, a and b are added and b is taken out again, leaving {a}.
  // If a later call brings a back, it leaves the candidates too.
  for (const auto& url : urlsOf(syncResources_)) removalCandidates_.insert(url);
  for (const auto& url : incoming) removalCandidates_.erase(url);
  // Another URL text can name the same file (the key generator maps every regional backend
  // to one host): a file the new groups download is no candidate either.
  if (cache_) {
    std::set<std::string> targets;
    for (const auto& url : incoming) {
      if (auto path = cache_->pathForCachingItem(url)) targets.insert(*path);
    }
    // A candidate without a cache path has no file to compare and stays in the set.
    // getTasksForCaching repeats this comparison, which also covers a cache that was set only
    // after the groups.
    std::erase_if(removalCandidates_, [&](const std::string& url) CORVELLA_REQUIRES(mutex_) {
      auto path = cache_->pathForCachingItem(url);
      return path && targets.count(*path);
    });
  }
  // True also when the item never had tiles. That alone deletes nothing: getTasksForCaching looks
  // at the flag only when there are candidates to trim.
  removeCachedTilePackage_ = !hasTiles;
}

void HXDataSetCacheItem::forgetTrimmedCandidates(const std::set<std::string>& urls) {
  platform::MutexLock lock(mutex_);
  std::erase_if(removalCandidates_, [&](const std::string& url) CORVELLA_REQUIRES(mutex_) {
    auto path = cache_ ? cache_->pathForCachingItem(url) : std::nullopt;
    // A file the trim could not delete stays a candidate for the next graph.
    std::error_code ignored;
    // Only URLs that this graph trimmed can go; candidates added while it ran are kept.
    // symlink_status looks at the link itself, so a dangling link still counts as a file that is
    // there, and the error_code form does not throw. A URL without a path has nothing to delete
    // and is dropped.
    return urls.count(url) &&
           !(path && std::filesystem::exists(std::filesystem::symlink_status(*path, ignored)));
  });
}

std::set<std::string> HXDataSetCacheItem::removalCandidates() const {
  platform::MutexLock lock(mutex_);
  return removalCandidates_;
}

std::optional<double> HXDataSetCacheItem::maxAgeForResourceGroup(const HXUrlResourceGroup& group) {
  if (group.type() == HXUrlResourceGroupType_Images ||
      group.type() == HXUrlResourceGroupType_ExternalImages) {
    return kImageMaxAge;
  }
  return std::nullopt;
}

// ---- the graph ---------------------------------------------------------------------------

std::string HXDataSetCacheItem::dataSetIdForDownloads() const {
  // owner() takes the item's mutex itself, so this is called outside locked sections. An item
  // without a living owner uses its own id.
  auto dataSet = owner();
  return dataSet ? dataSet->dataSetId() : cachingItemId_;
}

HXDataSetCacheItem::Tasks HXDataSetCacheItem::getTasksForCaching() {
  auto self = shared_from_this();
  Groups groups;
  std::vector<unsigned> priorities;
  std::set<std::string> candidates;
  bool removeTilePackage;
  std::shared_ptr<HXFileCache> files;
  HXCachingScope scope;
  {
    // The graph is built from this copy. Later changes to groups, cache or scope affect the next
    // graph, not this one, and the lock is not held while tasks are made.
    platform::MutexLock lock(mutex_);
    groups = syncResources_;
    priorities = syncPriorities_;
    candidates = removalCandidates_;
    removeTilePackage = removeCachedTilePackage_;
    files = cache_;
    scope = cachingScope_;
  }
  auto run = std::make_shared<GraphRun>(scope);

  auto aggregate = std::make_shared<HXDataSetCacheTask>(self);
  aggregate->setName("Sync aggregate task: " + cachingItemId_);
  auto start = std::make_shared<HXDataSetCacheTask>(self);
  start->setName("Sync start task: " + cachingItemId_);
  aggregate->addDependency(start);

  const std::string dataSetId = dataSetIdForDownloads();
  // The aggregate ends up with the highest priority of its groups, or its own if that is higher.
  // Groups with 2, 2, 1 and 0 lift it to at least 2.
  unsigned aggregatePriority = aggregate->priority();
  Tasks fetches;  // the downloads and unzips, in the order they were made
  std::set<std::string> targets;
  // Without a cache there are no target paths, so the loop does not run and the graph has only its
  // start and aggregate tasks.
  for (std::size_t i = 0; files && i < groups.size(); ++i) {
    if (!groups[i]) continue;
    const unsigned priority = i < priorities.size() ? priorities[i] : 0;
    const auto maxAge = maxAgeForResourceGroup(*groups[i]);
    const bool isTiles = groups[i]->type() == HXUrlResourceGroupType_MapTiles;
    for (const auto& url : groups[i]->urls()) {
      auto target = files->pathForCachingItem(url);
      if (!target) continue;
      // Paths are collected over all groups before the candidates are looked at, because a later
      // group may download the very file a candidate names.
      targets.insert(*target);
      auto since = HXOfflineBundleHelper::ifModifiedSinceForBundledUrl(url, *target, dataSetId);
      auto download = HXDataSetUrlDownloadTask::newWithOwner(self, url, *target, since, maxAge);
      download->setPriority(priority);
      // The group's estimate covers all its files; any one of them is at most that large.
      download->setExpectedSize(groups[i]->estimatedSize());
      download->addDependency(start);
      fetches.push_back(download);
      if (isTiles) {
        // The unzip reads the package its download stores, so it depends on that download. It
        // joins the fetches so that the trim and the aggregate wait for it too.
        auto unzip = HXTilePackageUnzipTask::newWithOwner(self, *target, files->cacheFolder());
        unzip->addDependency(download);
        fetches.push_back(unzip);
      }
    }
    aggregatePriority = std::max(aggregatePriority, priority);
  }
  aggregate->setPriority(aggregatePriority);

  // The files of URLs that left the groups go once every download has ended, and never a
  // file this graph downloads (the same file can be named by another URL text).
  std::vector<std::string> deletions;
  // The candidates this graph disposes of. Take candidates {a, b} where b names a file in targets:
  // b is skipped, a's path goes into deletions, and trimmed is {a}. A URL without a path is
  // included as well, so that it is forgotten afterwards.
  std::set<std::string> trimmed;
  for (const auto& url : candidates) {
    auto path = files ? files->pathForCachingItem(url) : std::nullopt;
    if (path && targets.count(*path)) continue;
    if (path) deletions.push_back(*path);
    trimmed.insert(url);
  }
  // trimmed is a subset of candidates, so different sizes mean that some were skipped because
  // their file is downloaded here. Those leave the item's set at once; the trimmed ones stay until
  // their files are found to be gone. Only URLs from the copy are erased, as the set may have
  // changed since.
  if (trimmed.size() != candidates.size()) {
    platform::MutexLock lock(mutex_);
    std::erase_if(removalCandidates_,
                  [&](const std::string& url) { return candidates.count(url) && !trimmed.count(url); });
  }
  if (files && !trimmed.empty()) {
    std::shared_ptr<HXDataSetCacheTask> before = start;
    // The trim waits for the switch task as well, so the tile package is deleted only after the
    // change to online tiles has had its turn.
    if (removeTilePackage) {
      deletions.push_back(HXTileCache::pathForTilePackageCacheInFolder(files->cacheFolder()));
      auto switchTask = HXSwitchToOnlineTilesTask::newWithCacheFolder(files->cacheFolder());
      switchTask->addDependency(start);
      aggregate->addDependency(switchTask);
      before = switchTask;
    }
    auto trim = HXDataSetCacheTrimTask::newWithDeletions(std::move(deletions));
    trim->addDependency(before);
    for (const auto& fetch : fetches) trim->addDependency(fetch);
    std::weak_ptr<HXDataSetCacheItem> weakItem = self;
    // The block runs when the trim has ended and leaves the decision to forgetTrimmedCandidates,
    // which checks each file on disk. It holds the item weakly: if the item is gone, there is no
    // set left to update.
    trim->addCompletionBlock([weakItem, trimmed = std::move(trimmed)] {
      if (auto item = weakItem.lock()) item->forgetTrimmedCandidates(trimmed);
    });
    aggregate->addDependency(trim);
  }
  // When there is no trim, these are the only edges that make the aggregate wait for the downloads
  // and unzips.
  for (const auto& fetch : fetches) aggregate->addDependency(fetch);

  std::weak_ptr<HXDataSetCacheItem> weakSelf = self;
  start->addCompletionBlock([weakSelf, run] {
    if (auto item = weakSelf.lock()) item->graphStarted(*run);
  });
  std::weak_ptr<HXDataSetCacheTask> weakAggregate = aggregate;
  // The strong self keeps the item alive until the outcome can be recorded. The aggregate is held
  // weakly because it owns this block; a strong pointer would form a cycle and neither would be
  // freed.
  aggregate->addCompletionBlock([self, run, weakAggregate] {
    if (auto ended = weakAggregate.lock()) self->graphEnded(*run, *ended);
  });
  return {start, aggregate};
}

void HXDataSetCacheItem::graphStarted(GraphRun& run) {
  platform::MutexLock runLock(run.mutex);
  // Called from both completions; the flag lets only the first one set the start time and notify
  // the delegate.
  if (run.started) return;
  run.started = true;
  {
    platform::MutexLock lock(mutex_);
    isSyncing_ = true;
    syncStart_ = platform::clock().wallNow();
  }
  // Called with the run's mutex held, so an end arriving on another thread waits until syncStarted
  // has returned, and the delegate hears start before finish. The item's mutex is already
  // released, so the listener can use the item's accessors.
  if (auto listener = delegate()) listener->syncStarted(*this);
}

void HXDataSetCacheItem::graphEnded(GraphRun& run, const HXDataSetCacheTask& aggregate) {
  // Must come before the lock below, because graphStarted takes the run's mutex itself.
  graphStarted(run);  // when the start task's completion has not run yet
  platform::MutexLock runLock(run.mutex);
  auto result = createSyncResultWithErrors(aggregate.accumulateErrors(),
                                           aggregate.status() == HXDataSetCacheTaskStatus::Cancelled);
  // The cache is asked for its size before the item's mutex is taken, so readers of the item do
  // not wait for that.
  auto files = cache();
  const std::uint64_t size = files ? files->cacheSize() : 0;
  {
    platform::MutexLock lock(mutex_);
    syncResult_ = result;
    isSyncing_ = false;
    // After an error or a cancellation the cached flag, time and scope keep their former values,
    // so an earlier good synchronisation still counts. The sync time and cached size below are
    // updated in either case.
    if (!result) {
      cachedTimestamp_ = platform::clock().wallNow();
      isCached_ = true;
      // Only a synchronisation that ended without error has cached its whole scope.
      currentlyCachedScope_ = run.scope;
    }
    // The sync time is when the run started, whereas cachedTimestamp_ is when it ended.
    syncTimestamp_ = syncStart_;
    cachedSize_ = size;
  }
  if (auto listener = delegate()) listener->syncFinished(*this);
}

std::optional<HXError> HXDataSetCacheItem::createSyncResultWithErrors(const std::vector<HXError>& errors,
                                                                      bool cancelled) {
  // Cancellation is a failure even with no errors collected; the result then has no error list.
  // When there are both, the code says cancelled and the list is still attached.
  if (!cancelled && errors.empty()) return std::nullopt;
  HXUserInfo info;
  if (!errors.empty()) {
    std::vector<HXErrorPtr> list;
    for (const auto& error : errors) list.push_back(std::make_shared<const HXError>(error));
    info[HXSyncUnderlyingErrorKey] = std::move(list);
  }
  return HXSDKError(cancelled ? HXErrorCode::SynchronisationCancelled : HXErrorCode::DataLoadingFailed,
                    std::move(info));
}

void HXDataSetCacheItem::addSyncResult(const HXError& error, const std::optional<std::string>& url) {
  std::string key = error.domain;
  if (url) {
    auto parts = platform::Url::parse(*url);
    // A URL that does not parse serves as the key with its whole text.
    key = parts ? parts->path() : *url;
  }
  platform::MutexLock lock(mutex_);
  // Starts from the present result's user info, so earlier entries survive, including the list
  // createSyncResultWithErrors stores. A second error under the same key replaces the first, and
  // the code becomes DataLoadingFailed even if the earlier result was a cancellation.
  HXUserInfo info = syncResult_ ? syncResult_->userInfo : HXUserInfo{};
  info[key] = std::make_shared<const HXError>(error);
  syncResult_ = HXSDKError(HXErrorCode::DataLoadingFailed, std::move(info));
}

std::string HXDataSetCacheItem::debugDescription() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  platform::MutexLock lock(mutex_);
  return "<HXDataSetCacheItem: " + std::string(address) + ">: " + name_.value_or("(null)") +
         " (syncing=" + (isSyncing_ ? "YES" : "NO") + ")";
}

// ---- accessors ---------------------------------------------------------------------------

#define HX_ITEM_FIELD(Type, getter, setter, field) \
  Type HXDataSetCacheItem::getter() const {        \
    platform::MutexLock lock(mutex_);              \
    return field;                                  \
  }                                                \
  void HXDataSetCacheItem::setter(Type value) {    \
    platform::MutexLock lock(mutex_);              \
    field = std::move(value);                      \
  }

// Each generated getter returns a copy and each call locks for one field only. Two getters in a
// row can therefore see different moments; code that needs fields to match takes the lock once, as
// asDictionary does. Do not call these while holding the item's mutex.
HX_ITEM_FIELD(bool, isCached, setIsCached, isCached_)
HX_ITEM_FIELD(bool, isScheduledForSync, setIsScheduledForSync, isScheduledForSync_)
HX_ITEM_FIELD(std::optional<std::string>, name, setName, name_)
HX_ITEM_FIELD(std::optional<std::string>, language, setLanguage, language_)
HX_ITEM_FIELD(HXCachingStrategy, cachingStrategy, setCachingStrategy, cachingStrategy_)
HX_ITEM_FIELD(HXCachingScope, cachingScope, setCachingScope, cachingScope_)
HX_ITEM_FIELD(HXCachingScope, currentlyCachedScope, setCurrentlyCachedScope, currentlyCachedScope_)
HX_ITEM_FIELD(std::optional<HXDataSetCacheItem::Date>, cachedTimestamp, setCachedTimestamp, cachedTimestamp_)
HX_ITEM_FIELD(std::uint64_t, cachedSize, setCachedSize, cachedSize_)
HX_ITEM_FIELD(std::optional<HXDataSetCacheItem::Date>, syncTimestamp, setSyncTimestamp, syncTimestamp_)
HX_ITEM_FIELD(std::optional<HXError>, syncResult, setSyncResult, syncResult_)
HX_ITEM_FIELD(std::uint64_t, syncSize, setSyncSize, syncSize_)
HX_ITEM_FIELD(std::shared_ptr<HXFileCache>, cache, setCache, cache_)

#undef HX_ITEM_FIELD

bool HXDataSetCacheItem::isSyncing() const {
  platform::MutexLock lock(mutex_);
  return isSyncing_;
}

void HXDataSetCacheItem::setIsSyncing(bool syncing) {
  platform::MutexLock lock(mutex_);
  if (isSyncing_ != syncing) isSyncing_ = syncing;
}

bool HXDataSetCacheItem::removeCachedTilePackage() const {
  platform::MutexLock lock(mutex_);
  return removeCachedTilePackage_;
}

std::optional<HXDataSetCacheItem::Date> HXDataSetCacheItem::syncStart() const {
  platform::MutexLock lock(mutex_);
  return syncStart_;
}

HXDataSetCacheItem::Groups HXDataSetCacheItem::syncResources() const {
  platform::MutexLock lock(mutex_);
  return syncResources_;
}

std::vector<unsigned> HXDataSetCacheItem::syncPriorities() const {
  platform::MutexLock lock(mutex_);
  return syncPriorities_;
}

std::shared_ptr<HXDataSetCache> HXDataSetCacheItem::owner() const {
  platform::MutexLock lock(mutex_);
  // The data set holds its item strongly, so the way back is weak to avoid a cycle. The result is
  // null once the data set is gone.
  return owner_.lock();
}

void HXDataSetCacheItem::setOwner(std::weak_ptr<HXDataSetCache> owner) {
  platform::MutexLock lock(mutex_);
  owner_ = std::move(owner);
}

std::shared_ptr<HXDataSetCacheItemDelegate> HXDataSetCacheItem::delegate() const {
  platform::MutexLock lock(mutex_);
  // Gives a strong pointer, so a delegate that is still alive stays so for the length of the
  // caller's notification; otherwise null, and the callers skip it.
  return delegate_.lock();
}

void HXDataSetCacheItem::setDelegate(std::weak_ptr<HXDataSetCacheItemDelegate> delegate) {
  platform::MutexLock lock(mutex_);
  delegate_ = std::move(delegate);
}

}  // namespace corvella
