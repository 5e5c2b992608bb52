/*
 * Holds one data set's saved state and works out which resources its single cache item has to
 * fetch. initWithId restores the state from "<id>.json" and from an already cached sync file.
 * getOrCreateTaskForScopingDataSetSize prepares the download of a newer sync file, and
 * scopingTaskEnded takes its result over on the main queue. Both ways lead to updateCacheItem,
 * which turns the resource collection, the content language and the caching scope into groups,
 * priorities and a total size. mutex_ guards the collection, the language, the real id, the last
 * use and the task; the accessors lock it themselves, so they must not be called while it is held.
 */
#include "Private/data/datasets/HXDataSetCache.h"

#include <cmath>
#include <cstdio>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/caches/HXOfflineBundleHelper.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"
#include "platform/json/json_parse.h"
#include "platform/storage/file_system.h"

namespace corvella {

namespace {

using Json = nlohmann::json;

// Last use is kept in microseconds' precision as seconds since 1970.
double secondsSince1970(platform::WallTime time) {
  return static_cast<double>(time.time_since_epoch().count()) / 1e6;
}

// Rounding to whole microseconds undoes the error of the stored double: 1700000000.25 gives
// 1700000000250000. The range check comes first because converting a value too large for 64 bits
// would be undefined.
std::optional<platform::WallTime> wallTimeOf(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double micros = value.get<double>() * 1e6;
  if (!(micros > 0 && micros < 1e17)) return std::nullopt;  // "never", or no date at all
  return platform::WallTime(std::chrono::microseconds(static_cast<std::int64_t>(std::llround(micros))));
}

HXError invalidParameter(const std::string& condition) {
  return HXSDKError(HXErrorCode::InvalidParameter, {{"msg", "Invalid parameter not satisfying: " + condition +
                                                                " in HXDataSetCache initWithId"}});
}

}  // namespace

// ---- loading and saving ------------------------------------------------------------------

// The data set is new and not yet shared: its guarded fields are filled without the lock.
std::shared_ptr<HXDataSetCache> HXDataSetCache::initWithId(const HXDataSetId& id,
                                                           std::shared_ptr<HXFileCache> cache, HXError* error)
    CORVELLA_NO_THREAD_SAFETY_ANALYSIS {
  // A missing cache is the one case that gives nullptr and fills the error. An absent or
  // unreadable file leads to a fresh item instead.
  if (!cache) {
    if (error) *error = invalidParameter("cache != nil");
    return nullptr;
  }
  const std::string& dataSetId = id.text();
  std::shared_ptr<HXDataSetCacheItem> item;
  std::optional<std::string> realId;
  std::optional<Date> lastUsed;
  if (auto bytes = cache->cachedDataForFilename(filenameForDataSet(dataSetId))) {
    // Text that does not parse becomes a null value, fails the object check below and is treated
    // like a missing file.
    auto stored =
        platform::parseJson(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
            .value_or(Json());
    if (stored.is_object()) {
      // The item belongs to this data set whatever the file says (a file without an id, or
      // one copied from another folder).
      Json dictionary = stored.contains("cacheItem") && stored["cacheItem"].is_object() ? stored["cacheItem"]
                                                                                        : Json::object();
      dictionary["cachingItemId"] = dataSetId;
      item = HXDataSetCacheItem::initWithDictionary(dictionary);
      if (stored.contains("realDatasetId") && stored["realDatasetId"].is_string()) {
        realId = stored["realDatasetId"].get<std::string>();
      }
      // A missing or unusable time leaves lastUsed empty, and the data set then keeps the current
      // time its constructor set.
      if (stored.contains("lastUsedTime")) lastUsed = wallTimeOf(stored["lastUsedTime"]);
    }
  }
  if (!item) item = HXDataSetCacheItem::initWithId(dataSetId);
  // The item is made before the data set, which takes it in its constructor; the link back to the
  // owner can only be set once the shared pointer exists.
  auto dataSet = std::make_shared<HXDataSetCache>(id, cache, item);
  item->setOwner(dataSet);
  item->setCache(cache);
  item->setName(dataSetId);
  dataSet->realDatasetId_ = realId;
  if (lastUsed) dataSet->lastUsedTime_ = *lastUsed;
  // Has to be set before updateCacheItems below, which builds the endpoint URLs for this language.
  dataSet->corvellaContentLanguage_ = item->language();
  // A sync file left by an earlier run restores the collection, so groups and sizes can be known
  // without a download.
  if (auto json = cache->dictionaryFromCachedFileForUrl(dataSet->syncFileUrl())) {
    if (auto collection = HXUrlResourceCollection::initWithJsonValue(*json)) {
      dataSet->urlResourceCollection_ = collection;
      dataSet->updateCacheItems();
    }
  }
  return dataSet;
}

HXDataSetCache::HXDataSetCache(HXDataSetId dataSetId, std::shared_ptr<HXFileCache> cache,
                               std::shared_ptr<HXDataSetCacheItem> item)
    : id_(std::move(dataSetId)),
      cache_(std::move(cache)),
      cacheItem_(std::move(item)),
      lastUsedTime_(platform::clock().wallNow()) {}

// Loading and saving both take the name from here; a change would leave files already on disk
// unread.
std::string HXDataSetCache::filenameForDataSet(const std::string& dataSetId) { return dataSetId + ".json"; }

// initWithId reads back only "cacheItem", "realDatasetId" and "lastUsedTime"; the data set's id
// comes from its caller, not from the file.
Json HXDataSetCache::asDictionary() const {
  return Json{{"cachingStrategy", static_cast<std::uint32_t>(cacheItem_->cachingStrategy())},
              {"cacheItem", cacheItem_->asDictionary()},
              {"dataSetId", dataSetId()},
              {"realDatasetId", realDatasetId().value_or("")},
              {"lastUsedTime", secondsSince1970(lastUsedTime())}};
}

bool HXDataSetCache::saveToDisk() const {
  const std::string text = asDictionary().dump();
  return cache_->saveDataFilename(HXFileCache::Bytes(text.begin(), text.end()),
                                  filenameForDataSet(dataSetId()));
}

// ---- the sync file -----------------------------------------------------------------------

std::string HXDataSetCache::syncFileUrl() const {
  return HXCRAPI::sharedInstance()->dataSetSyncUrlForSolutionId(dataSetId(), std::nullopt);
}

// Gives the running task to everyone who asks until it has ended, then makes a new one. Check and
// store happen under one lock, so two threads cannot each make a task for the same target file.
std::shared_ptr<HXDataSetUrlDownloadTask> HXDataSetCache::getOrCreateTaskForScopingDataSetSize() {
  platform::MutexLock lock(mutex_);
  if (taskForScopingDataSetSize_ && !taskForScopingDataSetSize_->hasEnded())
    return taskForScopingDataSetSize_;
  const std::string url = syncFileUrl();
  // (Only a key generator of the application's could give no file name.)
  const std::string target = cache_->pathForCachingItem(url).value_or(
      (std::filesystem::path(cache_->cacheFolder()) / (dataSetId() + ".sync")).string());
  auto since = HXOfflineBundleHelper::ifModifiedSinceForBundledUrl(url, target, dataSetId());
  // A file fetched for another scope is asked for again whatever its date.
  if (xattr_cachingScope(target).value_or(0) != static_cast<std::int64_t>(cacheItem_->cachingScope())) {
    since = platform::distantPast();
  }
  auto task = HXDataSetUrlDownloadTask::newWithOwner(shared_from_this(), url, target, since, std::nullopt);
  task->setPriority(kScopingTaskPriority);
  // The data set holds the task and the task holds the block; strong captures would close that
  // circle and keep both alive. If either is gone when the main queue gets to it, the result is
  // dropped.
  std::weak_ptr<HXDataSetCache> weakSelf = shared_from_this();
  std::weak_ptr<HXDataSetUrlDownloadTask> weakTask = task;
  task->setCompletionBlock([weakSelf, weakTask] {
    platform::DispatchQueue::main().async([weakSelf, weakTask] {
      auto self = weakSelf.lock();
      auto ended = weakTask.lock();
      if (self && ended) self->scopingTaskEnded(*ended);
    });
  });
  taskForScopingDataSetSize_ = task;
  return task;
}

// Takes over the language first and the collection second, because updateCacheItems at the end
// needs both. An unsuccessful task changes nothing, so the earlier collection stays in use.
void HXDataSetCache::scopingTaskEnded(const HXDataSetUrlDownloadTask& task) {
  if (task.error() || task.status() != HXDataSetCacheTaskStatus::Finished) return;
  const auto& target = task.targetFilePath();
  auto language = xattr_contentLanguage(target);
  cacheItem_->setLanguage(language);
  {
    // The lock is held only for the assignments, not while the file is read and parsed.
    platform::MutexLock lock(mutex_);
    corvellaContentLanguage_ = language;
  }
  auto text = platform::fsx::readFile(target);
  if (!text) return;
  auto json = platform::parseJson(*text).value_or(Json());
  auto collection = HXUrlResourceCollection::initWithJsonValue(json);
  if (!collection) return;  // not a JSON object: ignored, and fetched again for the scope next time
  // This is the mark getOrCreateTaskForScopingDataSetSize compares with the item's scope before it
  // decides on the date.
  xattr_setCachingScope(target, static_cast<std::int64_t>(cacheItem_->cachingScope()));
  {
    platform::MutexLock lock(mutex_);
    urlResourceCollection_ = collection;
    realDatasetId_ = collection->datasetId();
  }
  // Has to stay outside the locked block, since updateCacheItem reads the collection and the
  // language through accessors that take mutex_.
  updateCacheItems();
}

// ---- what the item fetches ---------------------------------------------------------------

bool HXDataSetCache::setCachingScope(HXCachingScope scope, const std::shared_ptr<HXDataSetCacheItem>& item) {
  if (item != cacheItem_ || item->cachingScope() == scope) return false;
  item->setCachingScope(scope);
  updateCacheItem(item);
  return true;
}

std::vector<std::shared_ptr<HXDataSetCacheItem>> HXDataSetCache::allCacheItems() const {
  return {cacheItem_};
}

void HXDataSetCache::updateCacheItems() {
  if (!hasScopedDataSetSize()) return;
  for (const auto& item : allCacheItems()) updateCacheItem(item);
}

// Rebuilds the item's whole fetch list; nothing of the old list is kept. It also works without a
// collection: the list then holds just the JSON group with size 0.
void HXDataSetCache::updateCacheItem(const std::shared_ptr<HXDataSetCacheItem>& item) {
  if (item != cacheItem_) return;
  auto collection = urlResourceCollection();
  auto groupOf = [&](const char* type) { return collection ? collection->group(type) : nullptr; };
  const HXCachingScope scope = item->cachingScope();

  HXDataSetCacheItem::Groups groups;
  std::vector<unsigned> priorities;
  std::int64_t size = 0;
  // The two lists run in parallel, priorities[i] belonging to groups[i], so they may only grow
  // together here. The size is read before the move empties the pointer. A negative estimate
  // counts as 0: JSON 500, images -1 and map tiles 2000 make 2500.
  auto take = [&](std::shared_ptr<HXUrlResourceGroup> group, unsigned priority) {
    size += std::max<std::int64_t>(group->estimatedSize(), 0);
    groups.push_back(std::move(group));
    priorities.push_back(priority);
  };
  auto json = groupOf(HXUrlResourceGroupType_JSON);
  // The JSON group's URLs come from the API for this data set and language; of the sync file's own
  // JSON group only the estimated size is used.
  take(std::make_shared<HXUrlResourceGroup>(HXUrlResourceGroupType_JSON,
                                            HXCRAPI::sharedInstance()->allEndpointUrlsForSyncingSolutionId(
                                                dataSetId(), corvellaContentLanguage()),
                                            json ? json->estimatedSize() : 0),
       2);
  if (auto images = groupOf(HXUrlResourceGroupType_Images)) take(images, 2);
  // External images are left out for the basic scope alone, while map tiles need at least the full
  // scope, so a scope between the two gets the images without the tiles.
  if (auto external = groupOf(HXUrlResourceGroupType_ExternalImages);
      external && scope != HXCachingScopeBasic) {
    take(external, 1);
  }
  if (auto tiles = groupOf(HXUrlResourceGroupType_MapTiles); tiles && scope >= HXCachingScopeFull)
    take(tiles, 0);
  item->setSyncSize(static_cast<std::uint64_t>(size));
  item->setSyncResources(std::move(groups), std::move(priorities));
}

// ---- accessors ---------------------------------------------------------------------------

std::string HXDataSetCache::debugDescription() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "<HXDataSetCache: " + std::string(address) + ">: " + name() +
         " (syncing=" + (isSyncing() ? "YES" : "NO") + ")";
}

std::shared_ptr<HXUrlResourceCollection> HXDataSetCache::urlResourceCollection() const {
  platform::MutexLock lock(mutex_);
  return urlResourceCollection_;
}

std::optional<std::string> HXDataSetCache::corvellaContentLanguage() const {
  platform::MutexLock lock(mutex_);
  return corvellaContentLanguage_;
}

std::optional<std::string> HXDataSetCache::realDatasetId() const {
  platform::MutexLock lock(mutex_);
  return realDatasetId_;
}

void HXDataSetCache::setRealDatasetId(std::optional<std::string> realId) {
  platform::MutexLock lock(mutex_);
  realDatasetId_ = std::move(realId);
}

HXDataSetCache::Date HXDataSetCache::lastUsedTime() const {
  platform::MutexLock lock(mutex_);
  return lastUsedTime_;
}

void HXDataSetCache::setLastUsedTime(Date time) {
  platform::MutexLock lock(mutex_);
  lastUsedTime_ = time;
}

std::shared_ptr<HXDataSetUrlDownloadTask> HXDataSetCache::taskForScopingDataSetSize() const {
  platform::MutexLock lock(mutex_);
  return taskForScopingDataSetSize_;
}

// The name from the sync file wins; until a collection with a name is there, the id stands in.
std::string HXDataSetCache::name() const {
  auto collection = urlResourceCollection();
  return collection && collection->name() ? *collection->name() : dataSetId();
}

// Counts the sync file's download too, but only while it is executing; a task that is merely
// prepared does not make the data set syncing.
bool HXDataSetCache::isSyncing() const {
  auto task = taskForScopingDataSetSize();
  return cacheItem_->isSyncing() || (task && task->status() == HXDataSetCacheTaskStatus::Executing);
}

// The application's bundled data belong to one solution, so this holds only for the data set with
// that id.
bool HXDataSetCache::haveBundledData() const {
  return HXOfflineBundleHelper::offlineDataSolutionId() == dataSetId();
}

}  // namespace corvella
