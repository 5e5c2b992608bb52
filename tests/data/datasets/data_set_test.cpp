// Data sets against the sample venue's loopback backend: a missing cache, persistence across a
// restart, the groups each scope fetches, the sync file's download and its scope, and
// whole synchronisations of the item's graph with their outcome.
#include <gtest/gtest.h>

#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/caches/HXTileCache.h"
#include "Private/data/datasets/HXDataSetCache.h"
#include "platform/foundation/date_format.h"
#include "platform/storage/file_system.h"
#include "tests/data/datasets/cache_task_fixture.h"
#include "tests/support/sample_venue_backend.h"

namespace corvella::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Records the item's synchronisation events in order.
class ItemEvents : public HXDataSetCacheItemDelegate {
 public:
  void syncStarted(HXDataSetCacheItem&) override { add("started"); }
  void syncFinished(HXDataSetCacheItem& item) override {
    // The flag is read inside the callback, so an item that reports its end while still marked as
    // syncing records a different text and fails the exact comparison in synchronise().
    add(item.isSyncing() ? "finished syncing" : "finished");
  }
  std::vector<std::string> events() const {
    // Returns a copy made under the lock, so the caller compares a stable list even if a callback
    // arrives meanwhile.
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

// The backend's api key serves as the data set's id and as the name of its folder beneath root.
// Each call of open() builds a new file cache and a new data set over that same folder, so a
// second call stands for a restart: only what was written to disk carries over.
class DataSetTest : public CacheTaskTest {
 protected:
  void SetUp() override {
    CacheTaskTest::SetUp();
    // The fixed URL has to be off for the loopback address set next to be the one that requests go
    // to.
    api->setUseFixedBackendUrl(false);
    api->setCurrentBaseUrl(backend.baseUrl());
    key = backend.apiKey();
    root = environment.paths().cachesDirectory / "datasets";
    // The sample venue has no route network; a data set expects one.
    backend.changeContent(backend.syncUrl("graph", "en"), "[]", backend.contentTime());
  }
  std::shared_ptr<HXFileCache> fileCache() { return HXFileCache::newWithFolder((root / key).string()); }
  std::shared_ptr<HXDataSetCache> open() {
    HXError error;
    auto dataSet = HXDataSetCache::initWithId(*HXDataSetId::make(key), fileCache(), &error);
    EXPECT_TRUE(dataSet) << error.description();
    return dataSet;
  }
  // The cached copy is filed under the URL it is requested from, so tests use this one value to
  // plant a sync file, to make its download fail and to count its requests.
  std::string syncUrl() const { return backend.syncUrl("dataset", "en"); }
  // Downloads the sync file and waits for the data set to have read it.
  std::shared_ptr<HXDataSetUrlDownloadTask> scope(const std::shared_ptr<HXDataSetCache>& dataSet) {
    auto task = dataSet->getOrCreateTaskForScopingDataSetSize();
    bool read = false;
    // Registered before the task reaches the scheduler, so the completion cannot slip past the
    // wait below.
    task->addMainQueueCompletionBlock([&read] { read = true; });
    scheduler->addWorkItems({task});
    EXPECT_TRUE(platform.runMainUntil([&] { return read; }));
    return task;
  }
  // Runs the item's graph (cancelled by owner before anything starts, when asked) and
  // waits for the item to have recorded its outcome.
  void synchronise(const std::shared_ptr<HXDataSetCacheItem>& item, bool cancelled = false) {
    auto events = std::make_shared<ItemEvents>();
    // The delegate is in place before the tasks are created and queued, so the start event cannot
    // be missed.
    item->setDelegate(events);
    auto tasks = item->getTasksForCaching();
    bool recorded = false;
    // Relies on the order of the returned tasks: the second one is the task whose completion means
    // that the outcome is recorded.
    tasks[1]->addMainQueueCompletionBlock([&recorded] { recorded = true; });
    // With the scheduler stopped, the tasks can be queued and cancelled while none has started.
    // Without the stop, a task could already be running when the cancellation arrives and the
    // outcome would depend on timing.
    if (cancelled) scheduler->stop();
    scheduler->addWorkItems(tasks);
    if (cancelled) scheduler->cancelTasksWithOwner(item);
    scheduler->start();
    ASSERT_TRUE(platform.runMainUntil([&] { return recorded; }));
    // Exactly one start and one finish are expected for every run, including the failed and the
    // cancelled ones.
    EXPECT_EQ(events->events(), (std::vector<std::string>{"started", "finished"}));
  }
  std::vector<std::string> groupTypes(const HXDataSetCacheItem& item) {
    std::vector<std::string> types;
    // A group without a type shows up as "?", so it spoils the comparison instead of vanishing
    // from the list.
    for (const auto& group : item.syncResources()) types.push_back(group->type().value_or("?"));
    return types;
  }

  SampleVenueBackend backend;
  std::string key;
  fs::path root;
};

// The id's refusals are HXDataSetId's (data_set_id_test.cpp); what is left here is a
// missing cache, which also writes nothing.
TEST_F(DataSetTest, AMissingCacheGivesAnErrorAndWritesNothing) {
  EXPECT_EQ(HXDataSetCache::filenameForDataSet("abc"), "abc.json");
  HXError error;
  EXPECT_FALSE(HXDataSetCache::initWithId(*HXDataSetId::make("abc"), nullptr, &error));
  EXPECT_EQ(error.code, HXErrorCode::InvalidParameter);
  EXPECT_TRUE(error.stringInfo("msg"));
  // Walks the whole test environment and not just the data set's folder. Directories are ignored;
  // a single regular file is enough to fail.
  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(environment.root().path())) {
    if (entry.is_regular_file()) written.push_back(entry.path().string());
  }
  // The message is evaluated only when the check fails, that is when the list has a first element
  // to show.
  EXPECT_TRUE(written.empty()) << written.front();
}

TEST_F(DataSetTest, StrategyScopeAndRealIdSurviveARestart) {
  auto dataSet = open();
  EXPECT_EQ(dataSet->cachingStrategy(), HXCachingStrategyKeep);
  EXPECT_EQ(dataSet->cacheItem()->cachingScope(), HXCachingScopeBasic);
  EXPECT_EQ(dataSet->realDatasetId(), std::nullopt);
  EXPECT_FALSE(dataSet->hasScopedDataSetSize());
  // The name falls back to the key until a sync file supplies one; the next test gets "Sample"
  // that way.
  EXPECT_EQ(dataSet->name(), key);
  EXPECT_EQ(dataSet->cacheItem()->cachingItemId(), key);
  EXPECT_TRUE(dataSet->saveToDisk());
  EXPECT_EQ(open()->realDatasetId(), "");  // saved without one: the empty text

  // The three values differ from the defaults checked above, so a reload that merely made a new
  // data set could not pass.
  dataSet->setCachingStrategy(HXCachingStrategyEvictable);
  EXPECT_TRUE(dataSet->setCachingScope(HXCachingScopeFull, dataSet->cacheItem()));
  dataSet->setRealDatasetId("real-id");
  ASSERT_TRUE(dataSet->saveToDisk());
  // Reads the raw file to pin its format: the evictable strategy is stored as the number 0 and the
  // item with twelve entries. A change to what is saved has to be matched here.
  const Json file = Json::parse(*platform::fsx::readFile(root / key / (key + ".json")));
  EXPECT_EQ(file["dataSetId"], key);
  EXPECT_EQ(file["cachingStrategy"], 0);
  EXPECT_EQ(file["cacheItem"].size(), 12u);

  auto reloaded = open();
  EXPECT_EQ(reloaded->cachingStrategy(), HXCachingStrategyEvictable);
  EXPECT_EQ(reloaded->cacheItem()->cachingScope(), HXCachingScopeFull);
  EXPECT_EQ(reloaded->realDatasetId(), "real-id");
  // The item must belong to the reloaded data set and use its cache, not those of the first
  // object, which is still alive at this point.
  EXPECT_EQ(reloaded->cacheItem()->owner(), reloaded);
  EXPECT_EQ(reloaded->cacheItem()->cache(), reloaded->cache());

  // A broken file gives a new data set.
  platform::fsx::writeAtomically(root / key / (key + ".json"), "{broken");
  // The file held the evictable strategy before it was broken, so the default shows that nothing
  // of it was carried over.
  EXPECT_EQ(open()->cachingStrategy(), HXCachingStrategyKeep);
}

TEST_F(DataSetTest, EachScopeTakesItsGroupsWithTheirPriorities) {
  // Without a sync file: only the SDK's own endpoints.
  auto empty = open();
  EXPECT_TRUE(empty->cacheItem()->syncResources().empty());
  EXPECT_TRUE(empty->setCachingScope(HXCachingScopeDetailed, empty->cacheItem()));
  ASSERT_EQ(groupTypes(*empty->cacheItem()), (std::vector<std::string>{"json"}));
  EXPECT_EQ(empty->cacheItem()->syncResources()[0]->urls().size(), 9u);
  EXPECT_EQ(empty->cacheItem()->syncSize(), 0u);

  // The sizes are powers of ten, so a sum tells which groups were counted: 11 is json plus images,
  // 111 adds the external images and 1111 the tiles. The JSON entry's URL gives way to the SDK's
  // endpoint list although its size of 1 still counts, and type names are compared in lower case.
  const Json syncFile = {
      {"id", "backend-id"},
      {"name", "Sample"},
      {"totalEstimatedSize", 1111},
      {"resources",
       {{{"type", "JSON"}, {"urls", {"https://ignored"}}, {"estimatedSize", 1}},
        {{"type", "images"}, {"urls", {"https://i/1.png"}}, {"estimatedSize", 10}},
        {{"type", "ExternalImages"}, {"urls", {"https://e/1.png"}}, {"estimatedSize", 100}},
        {{"type", "tiles"}, {"urls", {"https://t/p.zip"}}, {"estimatedSize", 1000}}}}};
  const std::string text = syncFile.dump();
  // Planted in the folder before open(), which takes the groups and the name from the cached file
  // without any download.
  fileCache()->saveDataItem(HXFileCache::Bytes(text.begin(), text.end()), syncUrl());
  auto dataSet = open();
  auto item = dataSet->cacheItem();
  EXPECT_EQ(dataSet->name(), "Sample");
  struct Case {
    HXCachingScope scope;
    std::vector<std::string> types;
    std::vector<unsigned> priorities;
    std::uint64_t size;
  };
  // Types and priorities match by position, so the full scope gives json and images 2, external
  // images 1 and tiles 0.
  const Case cases[] = {
      {HXCachingScopeBasic, {"json", "images"}, {2, 2}, 11},
      {HXCachingScopeDetailed, {"json", "images", "externalimages"}, {2, 2, 1}, 111},
      {HXCachingScopeFull, {"json", "images", "externalimages", "tiles"}, {2, 2, 1, 0}, 1111},
  };
  for (const auto& c : cases) {
    dataSet->setCachingScope(c.scope, item);
    EXPECT_EQ(groupTypes(*item), c.types) << c.scope;
    EXPECT_EQ(item->syncPriorities(), c.priorities);
    EXPECT_EQ(item->syncSize(), c.size);
    EXPECT_EQ(item->syncResources()[0]->urls(),
              api->allEndpointUrlsForSyncingSolutionId(key, dataSet->corvellaContentLanguage()));
  }
  // The loop ended on the full scope, so setting it again reports no change.
  EXPECT_FALSE(dataSet->setCachingScope(HXCachingScopeFull, item));                 // unchanged
  // Both items carry the same id, yet the other object's item is refused: the data set accepts
  // only its own.
  EXPECT_FALSE(dataSet->setCachingScope(HXCachingScopeBasic, empty->cacheItem()));  // not its item
  dataSet->setCachingScope(HXCachingScopeBasic, item);
  // Going from full back to basic drops the tiles group, which makes its package URL a candidate
  // for removal.
  EXPECT_TRUE(item->removalCandidates().count("https://t/p.zip"));
  // No package was downloaded in this test; the removal still reports success.
  EXPECT_TRUE(item->removeCachedTilePackage());
}

TEST_F(DataSetTest, TheSyncFileIsFetchedAgainUnconditionallyAfterAScopeChange) {
  auto dataSet = open();
  // Keeps the task waiting, which is the state in which a second request must return the same
  // object.
  scheduler->stop();
  auto task = dataSet->getOrCreateTaskForScopingDataSetSize();
  EXPECT_EQ(task->priority(), 3u);
  EXPECT_EQ(dataSet->getOrCreateTaskForScopingDataSetSize(), task);  // shared while it waits
  scheduler->start();
  bool read = false;
  task->addMainQueueCompletionBlock([&read] { read = true; });
  scheduler->addWorkItems({task});
  ASSERT_TRUE(platform.runMainUntil([&] { return read; }));
  EXPECT_EQ(dataSet->realDatasetId(), key);
  EXPECT_TRUE(dataSet->hasScopedDataSetSize());
  EXPECT_EQ(dataSet->corvellaContentLanguage(), dataSet->cacheItem()->language());
  EXPECT_EQ(groupTypes(*dataSet->cacheItem()), (std::vector<std::string>{"json", "images"}));
  // The scope is noted on the downloaded file itself: 0 after this basic download, 2 after the
  // full one below.
  EXPECT_EQ(xattr_cachingScope(task->targetFilePath()), 0);
  ASSERT_EQ(backend.requestCount(syncUrl()), 1u);

  // Same scope: conditional on the file's own date, answered 304.
  scope(dataSet);
  auto requests = backend.server().requestsTo("/sync/dataset");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("If-Modified-Since"), platform::httpDateString(backend.contentTime()));
  EXPECT_EQ(backend.answerCount(syncUrl(), 304), 1u);

  // Another scope: the distant past, so the backend sends the file again; a 304 still
  // re-reads the cached file and takes the new scope's groups.
  dataSet->setCachingScope(HXCachingScopeFull, dataSet->cacheItem());
  // Replaces the backend's own answer once, so the full scope's groups can only come from the file
  // already on disk.
  backend.failOn(syncUrl(), LoopbackAnswer::withStatus(304), 1);
  // Keeps the old groups for comparison. Index 1 is the images group in both scopes, so a
  // different object there shows that the file was parsed anew.
  const auto before = dataSet->cacheItem()->syncResources();
  scope(dataSet);
  requests = backend.server().requestsTo("/sync/dataset");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].header("If-Modified-Since"), platform::httpDateString(platform::distantPast()));
  EXPECT_EQ(groupTypes(*dataSet->cacheItem()),
            (std::vector<std::string>{"json", "images", "externalimages", "tiles"}));
  EXPECT_NE(dataSet->cacheItem()->syncResources()[1], before[1]);  // read again
  EXPECT_EQ(xattr_cachingScope(task->targetFilePath()), 2);

  // A failed download changes nothing.
  backend.failOn(syncUrl(), LoopbackAnswer::withStatus(500), 1);
  // The later comparison is between the group objects themselves, so even a re-read with equal
  // content would be noticed.
  const auto kept = dataSet->cacheItem()->syncResources();
  auto failed = scope(dataSet);
  EXPECT_EQ(failed->status(), HXDataSetCacheTaskStatus::Failed);
  EXPECT_EQ(dataSet->cacheItem()->syncResources(), kept);
}

TEST_F(DataSetTest, AFullSynchronisationCachesEverythingAndRecordsItsOutcome) {
  auto dataSet = open();
  auto item = dataSet->cacheItem();
  // The default tile cache is shared, so it is pointed at this data set's folder; the last check
  // looks for the unpacked package there.
  HXTileCache::defaultTileCache()->setBasePath(dataSet->cache()->cacheFolder());
  dataSet->setCachingScope(HXCachingScopeFull, item);
  scope(dataSet);
  synchronise(item);
  EXPECT_FALSE(item->syncResult()) << item->syncResult()->description();
  EXPECT_TRUE(item->isCached());
  EXPECT_FALSE(item->isSyncing());
  EXPECT_EQ(item->currentlyCachedScope(), HXCachingScopeFull);
  EXPECT_TRUE(item->cachedTimestamp());
  // The recorded time is that of the start of the synchronisation, not of its end.
  EXPECT_EQ(item->syncTimestamp(), item->syncStart());
  EXPECT_EQ(item->cachedSize(), dataSet->cache()->cacheSize());
  EXPECT_GT(item->cachedSize(), 0u);
  for (const auto& endpoint : SampleVenueBackend::dataSetEndpoints()) {
    EXPECT_TRUE(dataSet->cache()->pathForCachedItem(backend.syncUrl(endpoint, "en"))) << endpoint;
  }
  EXPECT_EQ(HXTileCache::defaultTileCache()->strategy(), HXTileCacheStrategy_TilePackage);
  EXPECT_FALSE(fs::is_empty(root / key / "tilecache-package"));
}

TEST_F(DataSetTest, AFailedOrCancelledSynchronisationKeepsWhatIsReallyCached) {
  auto dataSet = open();
  auto item = dataSet->cacheItem();
  scope(dataSet);
  synchronise(item);
  // This successful basic run is the state that the failed and the cancelled run below must leave
  // alone.
  ASSERT_EQ(item->currentlyCachedScope(), HXCachingScopeBasic);

  // The tile package fails: its download's error is reported once, then the unzip's.
  dataSet->setCachingScope(HXCachingScopeFull, item);
  backend.failOn(backend.tilePackageUrl(), LoopbackAnswer::withStatus(500));
  synchronise(item);
  ASSERT_TRUE(item->syncResult());
  EXPECT_EQ(item->syncResult()->code, HXErrorCode::DataLoadingFailed);
  // The loop below iterates over a vector inside this error, so a named copy has to outlive it.
  const HXError result = *item->syncResult();
  std::vector<std::int64_t> codes;
  for (const auto& error : std::get<std::vector<HXErrorPtr>>(result.userInfo.at(HXSyncUnderlyingErrorKey))) {
    codes.push_back(error->code);
  }
  EXPECT_EQ(codes, (std::vector<std::int64_t>{HXErrorCode::HTTPError, HXErrorCode::TilePackageFailed}));
  // The requested scope is full, but the cached scope stays at what the last successful run
  // delivered.
  EXPECT_EQ(item->currentlyCachedScope(), HXCachingScopeBasic);
  EXPECT_TRUE(item->isCached());  // from the first synchronisation

  // Cancelled before it ran.
  backend.clearFaults();
  synchronise(item, /*cancelled=*/true);
  ASSERT_TRUE(item->syncResult());
  EXPECT_EQ(item->syncResult()->code, HXErrorCode::SynchronisationCancelled);
  // The cancellation replaces the earlier failure's result and carries no list of underlying
  // errors.
  EXPECT_TRUE(item->syncResult()->userInfo.empty());
  EXPECT_FALSE(item->isSyncing());
  EXPECT_EQ(item->currentlyCachedScope(), HXCachingScopeBasic);
}

}  // namespace
}  // namespace corvella::testing
