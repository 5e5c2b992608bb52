// The data-set manager against the sample venue's loopback backend, over a temporary
// caches folder: whole synchronisations and what a restarted process finds on disk,
// failures and their resumption, the cycle's completions and delegate calls, offline
// mode, removals (by request and after a week without use) and size fetches.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/caches/HXTileCache.h"
#include "Private/data/datasets/HXDataSetCacheManager.h"
#include "Private/data/logger/HXLogger.h"
#include "Public/data/records/HXSolution.h"
#include "Public/data/records/HXVenueCollection.h"
#include "platform/json/json_mapping.h"
#include "platform/storage/file_system.h"
#include "tests/data/services/test_services.h"
#include "tests/support/sample_venue_backend.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Result = std::optional<HXError>;

// Every delegate call as one line, in order.
class ManagerEvents : public HXDataSetCacheManagerDelegate {
 public:
  void dataSetManagerDidAddDataSet(HXDataSetCacheManager&,
                                   const std::shared_ptr<HXDataSetCache>& d) override {
    calls.push_back("added " + d->dataSetId());
  }
  void dataSetManagerDidRemoveDataSet(HXDataSetCacheManager&,
                                      const std::shared_ptr<HXDataSetCache>& d) override {
    calls.push_back("removed " + d->dataSetId());
  }
  void dataSetManagerWillStartSynchronizing(HXDataSetCacheManager&) override {
    calls.push_back("cycle starts");
  }
  void dataSetManagerWillStartSynchronizingDataSet(HXDataSetCacheManager&,
                                                   const std::shared_ptr<HXDataSetCache>& d) override {
    calls.push_back("data set starts " + d->dataSetId());
  }
  void dataSetManagerWillStartSynchronizingItem(HXDataSetCacheManager&,
                                                const std::shared_ptr<HXDataSetCacheItem>& i) override {
    // The tests compare these lines word for word, and one cuts this prefix off by its length of
    // 12 characters, so a new wording has to be followed there.
    calls.push_back("item starts " + i->cachingItemId());
  }
  void dataSetManagerDidFinishSynchronizingItem(HXDataSetCacheManager&,
                                                const std::shared_ptr<HXDataSetCacheItem>& i) override {
    calls.push_back("item ends " + i->cachingItemId());
  }
  void dataSetManagerDidFinishSynchronizingDataSet(HXDataSetCacheManager&,
                                                   const std::shared_ptr<HXDataSetCache>& d) override {
    calls.push_back("data set ends " + d->dataSetId());
  }
  void dataSetManagerDidFinishSynchronizing(HXDataSetCacheManager&) override {
    calls.push_back("cycle ends");
  }
  void dataSetManagerWillStartFetchingSyncSizes(HXDataSetCacheManager&) override {
    calls.push_back("sizes start");
  }
  void dataSetManagerWillStartFetchingSyncSizesForDataSet(HXDataSetCacheManager&,
                                                          const std::shared_ptr<HXDataSetCache>& d) override {
    calls.push_back("sizes start " + d->dataSetId());
  }
  void dataSetManagerDidFetchSyncSizesForDataSet(HXDataSetCacheManager&,
                                                 const std::shared_ptr<HXDataSetCache>& d) override {
    calls.push_back("sizes end " + d->dataSetId());
  }
  // Without an id the line closes the whole size fetch; with an id, as above, it closes one data
  // set. Tests wait for the bare form as the last call.
  void dataSetManagerDidFinishFetchingSyncSizes(HXDataSetCacheManager&) override {
    calls.push_back("sizes end");
  }

  std::vector<std::string> calls;  // main thread only
};

// One answer of the loopback backend: the request's target, which is a part of the full URL, and
// the HTTP status sent for it.
struct Answer {
  std::string target;
  int status;
};

// Gives each test its own backend and caches folder but no manager. Tests make managers
// themselves, so that they can fill the folder beforehand, or drop one manager and make another
// over the same folder as a restart would.
class DataSetManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The API object is a shared instance that outlives a test, so tokens and base URL are set
    // anew each time instead of trusting what the previous test left.
    api->setSessionToken("session");
    api->setSessionTokenRefreshError(std::nullopt);
    api->setAccessToken("");
    api->setUseFixedBackendUrl(false);
    api->setCurrentBaseUrl(backend->baseUrl());
    key = backend->apiKey();
    currentKey = key;
    root = environment.paths().cachesDirectory / "datasets";
    installServices([this](HXServices& services) {
      // The key is looked up at each call, so setCurrentKey takes effect without installing the
      // services again. The lock allows the question to come from another thread.
      services.entryClass.apiKey = [this] {
        std::lock_guard lock(mutex);
        return currentKey;
      };
      services.entryClass.offlineMode = [this] { return offline.load(); };
    });
  }
  void TearDown() override {
    // Work still under way may ask the services for something, so it is allowed to run out before
    // they are reset.
    platform.settle();
    HXServices::reset();
    api->setSessionToken("");
  }

  // All managers of a test write to the same events and usageEvents, so a restarted manager's
  // entries follow those of the one before unless the test clears the lists. The delegate is set
  // after create and hears nothing of what create does.
  std::shared_ptr<HXDataSetCacheManager> makeManager() {
    auto manager = HXDataSetCacheManager::create([this](HXLogEventName name, Json parameters) {
      usageEvents.push_back({{"name", HXLogger::nameOfEvent(name)}, {"parameters", parameters}});
    });
    manager->setDelegate(events);
    return manager;
  }
  void setCurrentKey(std::optional<std::string> newKey) {
    std::lock_guard lock(mutex);
    currentKey = std::move(newKey);
  }
  // Synchronises the items and waits for the cycle's completion; the item's outcome.
  Result synchronise(HXDataSetCacheManager& manager, const HXDataSetCacheManager::CacheItems& items) {
    // Two levels of optional: the outer one tells whether the completion has run, the inner one
    // holds the error, and an empty inner one means success.
    std::optional<Result> itemResult, cycleResult;
    manager.synchronizeCacheItems(
        items, [&](Result r) { cycleResult = r; }, [&](Result r) { itemResult = r; });
    EXPECT_TRUE(platform.runMainUntil([&] { return cycleResult.has_value(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(itemResult.has_value());
    // The cycle's own result is expected to carry no error even when the item failed; an item's
    // failure is reported through the item's completion.
    EXPECT_FALSE(cycleResult && *cycleResult);
    // An empty Result would read as success, so a completion that was not called is turned into an
    // error here.
    return itemResult.value_or(HXSDKError(HXErrorCode::InvalidParameter, {{"msg", "no item result"}}));
  }
  // Returns a copy made under the lock, since the backend's callback may be adding answers
  // meanwhile.
  std::vector<Answer> answers() const {
    std::lock_guard lock(mutex);
    return answered;
  }
  std::vector<std::string> endpointUrls() const {
    std::vector<std::string> urls;
    for (const auto& endpoint : SampleVenueBackend::dataSetEndpoints())
      urls.push_back(backend->syncUrl(endpoint, "en"));
    return urls;
  }
  SampleVenueBackend::Options backendOptions() {
    SampleVenueBackend::Options options;
    options.onAnswer = [this](const RecordedRequest& request, int status) {
      std::lock_guard lock(mutex);
      answered.push_back({request.target, status});
    };
    return options;
  }

  TestPlatform platform;
  TestEnvironment environment;
  std::shared_ptr<HXCRAPI> api = HXCRAPI::sharedInstance();
  // Declared before the backend on purpose: the backend's callback locks this mutex and appends to
  // answered, so both must be built before it and destroyed after it.
  mutable std::mutex mutex;
  std::vector<Answer> answered;
  std::unique_ptr<SampleVenueBackend> backend = std::make_unique<SampleVenueBackend>(backendOptions());
  std::string key;
  std::optional<std::string> currentKey;
  // Atomic because the offline service reads it at each call, whichever thread asks, while a test
  // changes it.
  std::atomic<bool> offline{false};
  fs::path root;
  std::shared_ptr<ManagerEvents> events = std::make_shared<ManagerEvents>();
  std::vector<Json> usageEvents;
};

TEST_F(DataSetManagerTest, AFullSynchronisationIsServedFromDiskAfterAnOfflineRestart) {
  auto manager = makeManager();
  auto dataSet = manager->addDataSet(key, HXCachingScopeFull);
  ASSERT_TRUE(dataSet);
  const std::string folder = *manager->pathForCachingDataSetId(key);
  EXPECT_EQ(folder, (root / key).string());
  HXTileCache::defaultTileCache()->setBasePath(folder);

  const Result result = synchronise(*manager, dataSet->allCacheItems());
  // The streamed message is evaluated only when the expectation fails, and then result holds an
  // error, so dereferencing it here does not touch an empty optional.
  EXPECT_FALSE(result) << result->description();
  EXPECT_TRUE(dataSet->isCached());
  EXPECT_EQ(dataSet->cacheItem()->currentlyCachedScope(), HXCachingScopeFull);
  EXPECT_FALSE(manager->isSyncing());
  // The calls are nested: the item's pair lies inside the data set's pair, which lies inside the
  // cycle's. The comparison is exact, so an additional or repeated call fails as well.
  EXPECT_EQ(events->calls, (std::vector<std::string>{"added " + key, "cycle starts", "data set starts " + key,
                                                     "item starts " + key, "item ends " + key,
                                                     "data set ends " + key, "cycle ends"}));
  EXPECT_EQ(usageEvents,
            (std::vector<Json>{{{"name", "dataset_added"}, {"parameters", {{"sync_scope", "full"}}}},
                               {{"name", "dataset_synchronized"},
                                {"parameters", {{"sync_scope", "full"}, {"sync_strategy", "keep"}}}}}));

  // Every file of the data set with its attributes, and the tiles unpacked.
  std::vector<std::string> urls = endpointUrls();
  // The endpoints are not the whole data set: the sync file itself, the images, the external
  // images of the full scope and the tile package are added to the list.
  urls.push_back(backend->syncUrl("dataset", "en"));
  for (const auto& list : {backend->imageUrls(), backend->externalImageUrls()})
    urls.insert(urls.end(), list.begin(), list.end());
  urls.push_back(backend->tilePackageUrl());
  for (const auto& url : urls) {
    auto path = manager->pathForCachedUrl(url, key);
    ASSERT_TRUE(path) << url;
    EXPECT_TRUE(xattr_lastModified(*path)) << url;
    EXPECT_TRUE(xattr_downloadUrl(*path)) << url;
  }
  const auto tileFiles = backend->tilePackageFiles();
  ASSERT_FALSE(tileFiles.empty());
  for (const auto& name : tileFiles)
    EXPECT_TRUE(fs::exists(fs::path(folder) / "tilecache-package" / name)) << name;
  // The flag must have reached the JSON file in the data set's folder and not just memory, because
  // the folder is all that the restarted manager below has to go by.
  const Json stored = Json::parse(*platform::fsx::readFile(fs::path(folder) / (key + ".json")));
  EXPECT_TRUE(stored["cacheItem"]["isCached"].get<bool>());

  // A restart without a network: a new manager over the same folder finds the data set,
  // and everything is read from disk.
  const std::string venuesUrl = backend->syncUrl("venues", "en");
  const std::string solutionsUrl = backend->syncUrl("solutions", "en");
  std::string tileUrl = "http://127.0.0.1:9/tiles/" + tileFiles[0];
  // Turns the first three underscores into slashes, so a name of the form a_b_c_d.png is asked for
  // as a/b/c/d.png. The part in front of the name has no underscore, and the name must have at
  // least three, or find would give no valid index.
  for (int i = 0; i < 3; ++i) tileUrl[tileUrl.find('_')] = '/';
  // The URLs above had to be asked for before the backend goes. The old manager is dropped before
  // the new one is made, so nothing can be handed over in memory.
  backend.reset();
  offline = true;
  manager.reset();
  auto restarted = makeManager();
  ASSERT_EQ(restarted->managedDataSets().size(), 1u);
  auto found = restarted->dataSetWithId(key);
  EXPECT_TRUE(found->isCached());
  EXPECT_EQ(found->cacheItem()->cachingScope(), HXCachingScopeFull);
  // The sizes must survive the restart too, as there is no backend left to fetch them from.
  EXPECT_TRUE(found->hasScopedDataSetSize());

  auto venues = restarted->dataForCachedUrl(venuesUrl, key);
  ASSERT_TRUE(venues);
  auto collection = HXVenueCollection::initWithData(std::string(venues->begin(), venues->end()));
  ASSERT_TRUE(collection);
  EXPECT_FALSE(collection->venues().empty());
  auto solutions = restarted->dataForCachedUrl(solutionsUrl, key);
  ASSERT_TRUE(solutions);
  auto solution =
      platform::readJsonRecordFromText<HXSolution>(std::string(solutions->begin(), solutions->end()));
  ASSERT_TRUE(solution);
  EXPECT_EQ(solution->solutionId(), key);
  // Made as an online cache on purpose: pointing it at a folder that holds an unpacked tile
  // package is what switches it to the package strategy.
  auto tiles = HXTileCache::newWithStrategy(HXTileCacheStrategy_Online);
  tiles->setBasePath(folder);
  EXPECT_EQ(tiles->strategy(), HXTileCacheStrategy_TilePackage);
  EXPECT_TRUE(tiles->cachedImageForUrl(tileUrl)) << tileUrl;

  // Offline: refused at once, before the call returns, and nothing starts.
  events->calls.clear();
  std::vector<std::int64_t> codes;
  restarted->synchronizeCacheItems(
      found->allCacheItems(), [&](Result r) { codes.push_back(r ? r->code : 0); },
      [&](Result r) { codes.push_back(r ? r->code : 0); });
  restarted->synchronizeContent([&](Result r) { codes.push_back(r ? r->code : 0); });
  // Three completions are expected: item and cycle of the first call, and the one of
  // synchronizeContent. They are compared before the main queue is pumped, which proves that they
  // ran inside the calls.
  EXPECT_EQ(codes, (std::vector<std::int64_t>(3, HXErrorCode::SynchronisationRefusedOffline)));
  EXPECT_FALSE(restarted->isSyncing());
  // Lets anything queued by mistake come forward before the list is checked for being empty.
  platform.settle();
  EXPECT_TRUE(events->calls.empty());
}

TEST_F(DataSetManagerTest, AFileThatFailsLeavesTheRestCachedAndTheNextRunFetchesOnlyIt) {
  struct Case {
    const char* name;
    bool drop;
  };
  for (const Case c : {Case{"500", false}, Case{"dropped connection", true}}) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case stored, and does so before the manager is made, because a
    // manager takes up the folders it finds when it is created.
    fs::remove_all(root);
    auto manager = makeManager();
    auto dataSet = manager->addDataSet(key);
    const std::string failing = backend->syncUrl("venues", "en");
    if (c.drop) {
      backend->dropConnectionOn(failing);
    } else {
      backend->failOn(failing, LoopbackAnswer::withStatus(500));
    }
    const Result first = synchronise(*manager, dataSet->allCacheItems());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->code, HXErrorCode::DataLoadingFailed);
    EXPECT_FALSE(dataSet->isCached());
    // A failed download must leave no file under its URL, or the next run could take it for a
    // cached one. The other files of the data set are kept although the item as a whole failed.
    EXPECT_FALSE(manager->pathForCachedUrl(failing, key));
    for (const auto& url : endpointUrls()) {
      if (url != failing) {
        EXPECT_TRUE(manager->pathForCachedUrl(url, key)) << url;
      }
    }
    for (const auto& url : backend->imageUrls()) EXPECT_TRUE(manager->pathForCachedUrl(url, key)) << url;

    backend->clearFaults();
    // Marks where the first run's answers end, so that the loop below looks at the second run
    // alone.
    const std::size_t before = answers().size();
    const Result second = synchronise(*manager, dataSet->allCacheItems());
    EXPECT_FALSE(second) << second->description();
    EXPECT_TRUE(dataSet->isCached());
    std::vector<std::string> fetched;
    const auto all = answers();
    for (std::size_t i = before; i < all.size(); ++i) {
      if (all[i].status == 200) fetched.push_back(all[i].target);
      // Files already on disk are asked about again and answered with 304, which sends no content.
      // A 200 means a real transfer, and there must be exactly one, for the file that failed
      // before.
      EXPECT_TRUE(all[i].status == 200 || all[i].status == 304) << all[i].target << " " << all[i].status;
    }
    ASSERT_EQ(fetched.size(), 1u);
    // The answer records the request's target and not the full URL, so it is searched for within
    // the URL.
    EXPECT_NE(failing.find(fetched[0]), std::string::npos) << fetched[0];
  }
}

TEST_F(DataSetManagerTest, ASyncFileThatFailsForADataSetWithoutGroupsIsNoSuccess) {
  auto manager = makeManager();
  auto dataSet = manager->addDataSet(key);
  // The sync file is what tells which files belong to the data set. On a first run there are no
  // groups from earlier, so its failure leaves an empty list of downloads, and having nothing left
  // to do must not pass for success.
  backend->failOn(backend->syncUrl("dataset", "en"), LoopbackAnswer::withStatus(500));
  const Result result = synchronise(*manager, dataSet->allCacheItems());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->code, HXErrorCode::DataLoadingFailed);
  // The item's error is the general DataLoadingFailed; the cause, here the HTTP error, lies in a
  // list under this key of its userInfo.
  const auto& underlying = std::get<std::vector<HXErrorPtr>>(result->userInfo.at(HXSyncUnderlyingErrorKey));
  ASSERT_EQ(underlying.size(), 1u);
  EXPECT_EQ(underlying[0]->code, HXErrorCode::HTTPError);
  EXPECT_FALSE(dataSet->isCached());
  for (const auto& url : endpointUrls()) EXPECT_EQ(backend->requestCount(url), 0u) << url;
  EXPECT_EQ(events->calls.back(), "cycle ends");
}

TEST_F(DataSetManagerTest, EveryCompletionRunsOnceWhenARequestJoinsTheRunningCycleOrHasNothingToDo) {
  auto manager = makeManager();
  auto item = manager->addDataSet(key)->cacheItem();
  std::vector<std::string> heard;
  // Makes a completion that notes its own name, with " error" added on failure, so a plain name in
  // the list also stands for success.
  auto record = [&heard](std::string what) {
    return [&heard, what](Result r) { heard.push_back(what + (r ? " error" : "")); };
  };

  // Before any cycle, nothing to wait for.
  manager->synchronizeCacheItems({}, record("empty"), record("never"));
  ASSERT_TRUE(platform.runMainUntil([&] { return !heard.empty(); }));
  EXPECT_EQ(heard, (std::vector<std::string>{"empty"}));
  EXPECT_EQ(events->calls, (std::vector<std::string>{"added " + key}));

  heard.clear();
  events->calls.clear();
  // The main queue is not pumped between these three calls, so the first cycle cannot have ended
  // when the others arrive, and they join it.
  manager->synchronizeCacheItems({item}, record("first cycle"), record("first item"));
  manager->synchronizeCacheItems({item}, record("second cycle"), record("second item"));
  manager->synchronizeCacheItems({}, record("empty cycle"));
  // Five are due: two item completions and three cycle completions. The settle that follows gives
  // a surplus sixth call the time to show up.
  ASSERT_TRUE(platform.runMainUntil([&] { return heard.size() == 5; }, std::chrono::seconds(60)));
  platform.settle();
  // The items' completions first, then the cycle's, in the order they were given.
  EXPECT_EQ(heard, (std::vector<std::string>{"first item", "second item", "first cycle", "second cycle",
                                             "empty cycle"}));
  // Both requests named the same item, yet it is started once and its files are requested once;
  // the second request merely adds its completions.
  EXPECT_EQ(std::count(events->calls.begin(), events->calls.end(), "item starts " + key), 1);
  EXPECT_EQ(backend->requestCount(backend->syncUrl("dataset", "en")), 1u);
  EXPECT_EQ(backend->requestCount(backend->syncUrl("venues", "en")), 1u);
}

TEST_F(DataSetManagerTest, ASynchronisationJoinsTheSyncFileFetchOfASizeFetchAndCanBeCancelled) {
  auto manager = makeManager();
  auto dataSet = manager->addDataSet(key);
  auto syncFileGate = std::make_shared<LoopbackGate>();
  const std::string syncFile = backend->syncUrl("dataset", "en");
  // Holding the answer keeps the size fetch in the middle of its work, and waiting for the request
  // makes sure that it got there before the synchronisation is asked for.
  backend->holdOn(syncFile, syncFileGate);
  auto sizes = std::make_shared<ManagerEvents>();
  manager->fetchSyncSizesForDataSetCaches({dataSet}, sizes);
  ASSERT_TRUE(backend->waitForRequests(syncFile, 1));

  // The item waits for the fetch already running, then its graph runs; one of its
  // downloads is held so that the run can be cancelled while it goes.
  auto venuesGate = std::make_shared<LoopbackGate>();
  const std::string venues = backend->syncUrl("venues", "en");
  backend->holdOn(venues, venuesGate);
  std::optional<Result> itemResult;
  bool cycleEnded = false;
  manager->synchronizeCacheItems(
      dataSet->allCacheItems(), [&](Result) { cycleEnded = true; }, [&](Result r) { itemResult = r; });
  EXPECT_NE(manager->debugDescription().find("isSyncing=YES>\n    syncingCaches[ 1 ]"), std::string::npos)
      << manager->debugDescription();
  syncFileGate->open();
  // Once this request has arrived, the sync file has been read and the downloads have begun, so
  // the cancellation below hits a running graph and not an item that still waits.
  ASSERT_TRUE(platform.runMainUntil([&] { return backend->requestCount(venues) == 1; }));
  // Still a single request for the sync file: the synchronisation used the answer that the size
  // fetch was waiting for.
  EXPECT_EQ(backend->requestCount(syncFile), 1u);
  manager->cancelSynchronization();
  ASSERT_TRUE(platform.runMainUntil([&] { return cycleEnded; }));
  // Opened after the cycle has ended, which shows that a cancellation does not have to wait for an
  // answer still outstanding.
  venuesGate->open();
  ASSERT_TRUE(itemResult && *itemResult);
  EXPECT_EQ((*itemResult)->code, HXErrorCode::SynchronisationCancelled);
  EXPECT_FALSE(dataSet->isCached());
  // Cancelling the synchronisation does not rob the size fetch of its closing call to its own
  // delegate.
  EXPECT_EQ(sizes->calls.back(), "sizes end");
  EXPECT_NE(manager->debugDescription().find("isSyncing=NO>\n    syncingCaches[ 0 ]"), std::string::npos);
}

TEST_F(DataSetManagerTest, TheCurrentDataSetsCompletionIsAnsweredOnceWhenNothingCanRun) {
  struct Case {
    const char* name;
    bool offline;
    bool added;
    std::int64_t code;
  };
  const Case cases[] = {
      {"offline", true, true, HXErrorCode::SynchronisationRefusedOffline},
      {"no data set for the key", false, false, HXErrorCode::DataLoadingFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    offline = c.offline;
    fs::remove_all(root);
    auto manager = makeManager();
    if (c.added) manager->addDataSet(key);
    // A list instead of one optional value, so that a completion called twice shows up as two
    // codes.
    std::vector<std::int64_t> codes;
    manager->synchronizeCurrentDataSetContent([&](Result r) { codes.push_back(r ? r->code : 0); });
    platform.settle();
    EXPECT_EQ(codes, (std::vector<std::int64_t>{c.code}));
    EXPECT_FALSE(manager->isSyncing());
  }
  // Checked after both cases: neither being offline nor lacking a data set may lead to a request.
  EXPECT_EQ(backend->server().requests().size(), 0u);
}

TEST_F(DataSetManagerTest, SynchronisingContentTakesTheKeptDataSetsAndTheCurrentOne) {
  // Folders made before the manager are taken up as data sets at its start. The one named kept is
  // left with the strategy it gets there, and the test counts on that being to keep it.
  fs::create_directories(root / "kept");
  fs::create_directories(root / "evictable");
  auto manager = makeManager();
  ASSERT_EQ(manager->managedDataSets().size(), 2u);
  manager->setCachingStrategy(HXCachingStrategyEvictable, manager->dataSetWithId("evictable")->cacheItem());
  auto current = manager->addDataSet(key);
  // The current data set is made evictable as well, so its strategy cannot be the reason for its
  // synchronisation; being the one for the current key is.
  manager->setCachingStrategy(HXCachingStrategyEvictable, current->cacheItem());
  bool done = false;
  events->calls.clear();
  manager->synchronizeContent([&](Result) { done = true; });
  ASSERT_TRUE(platform.runMainUntil([&] { return done; }, std::chrono::seconds(60)));
  std::vector<std::string> items;
  for (const auto& call : events->calls) {
    if (call.rfind("item starts ", 0) == 0) items.push_back(call.substr(12));
  }
  // Sorted on both sides, because the test settles which items run and not in what order.
  std::sort(items.begin(), items.end());
  std::vector<std::string> expected{"kept", key};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(items, expected);
}

TEST_F(DataSetManagerTest, AtStartFoldersAreDataSetsAndLeftoversOfRemovalsGo) {
  fs::create_directories(root / "first");
  fs::create_directories(root / "second");
  // The leftover has a folder inside, so the clean-up has to delete a whole tree and not just an
  // empty folder.
  fs::create_directories(root / "gone.DELETED" / "inner");
  fs::create_directories(root / "keyDELETED");  // a key may end in those letters
  platform::fsx::writeAtomically(root / "plain-file", "x");
  auto manager = makeManager();
  std::vector<std::string> ids;
  for (const auto& dataSet : manager->managedDataSets()) ids.push_back(dataSet->dataSetId());
  // The plain file and the leftover are missing from the list. The folder without the dot before
  // DELETED is an ordinary data set.
  EXPECT_EQ(ids, (std::vector<std::string>{"first", "keyDELETED", "second"}));
  // Data sets found on disk are not additions: neither the delegate nor the usage log hears of
  // them.
  EXPECT_TRUE(events->calls.empty());
  EXPECT_TRUE(usageEvents.empty());
  // The deletion goes on in the background after create has returned, so it is waited for.
  EXPECT_TRUE(platform.runMainUntil([&] { return !fs::exists(root / "gone.DELETED"); }));
  // Checking for the surviving folder makes sense only once all work has run out; earlier, a wrong
  // deletion might simply not have happened yet.
  ASSERT_TRUE(platform.settle());
  EXPECT_TRUE(fs::exists(root / "keyDELETED"));
}

TEST_F(DataSetManagerTest, AnItemWhoseDataSetIsGoneEndsItsCycleAndTheNextCycleRuns) {
  auto manager = makeManager();
  // Outlives its data set on purpose. The item does not keep its owner alive, so owner() is empty
  // once the manager and the block below have let go of the data set.
  std::shared_ptr<HXDataSetCacheItem> orphan;
  {
    auto other = manager->addDataSet("other");
    orphan = other->cacheItem();
    ASSERT_TRUE(manager->removeDataSet(other));
  }
  ASSERT_FALSE(orphan->owner());
  std::optional<Result> itemResult, cycleResult;
  manager->synchronizeCacheItems(
      {orphan}, [&](Result r) { cycleResult = r; }, [&](Result r) { itemResult = r; });
  ASSERT_TRUE(platform.runMainUntil([&] { return cycleResult.has_value(); }));
  EXPECT_FALSE(manager->isSyncing());
  ASSERT_TRUE(itemResult && *itemResult);
  // An item without a data set is reported as cancelled, and its cycle still closes. Otherwise the
  // manager would stay in isSyncing and later requests would join a cycle without an end.
  EXPECT_EQ((*itemResult)->code, HXErrorCode::SynchronisationCancelled);
  EXPECT_EQ(events->calls.back(), "cycle ends");

  // A later cycle runs and ends as usual.
  auto dataSet = manager->addDataSet(key);
  EXPECT_FALSE(synchronise(*manager, dataSet->allCacheItems()));
  EXPECT_FALSE(manager->isSyncing());
}

TEST_F(DataSetManagerTest, FilesOfUrlsThatLeftTheGroupsGoOnceAndTheirCandidatesWithThem) {
  auto manager = makeManager();
  // The detailed scope takes in the external images and the basic one does not, so the later
  // change of scope is what makes those files superfluous.
  auto dataSet = manager->addDataSet(key, HXCachingScopeDetailed);
  auto item = dataSet->cacheItem();
  EXPECT_FALSE(synchronise(*manager, {item}));
  const auto dropped = backend->externalImageUrls();
  ASSERT_FALSE(dropped.empty());
  for (const auto& url : dropped) ASSERT_TRUE(manager->pathForCachedUrl(url, key)) << url;

  manager->setCachingScope(HXCachingScopeBasic, item);
  // Narrowing the scope merely notes the files as candidates, one for each external image. They
  // are deleted by the next synchronisation.
  EXPECT_EQ(item->removalCandidates().size(), dropped.size());
  EXPECT_FALSE(synchronise(*manager, {item}));
  for (const auto& url : dropped) EXPECT_FALSE(manager->pathForCachedUrl(url, key)) << url;
  EXPECT_TRUE(item->removalCandidates().empty()) << "deleted once, not at every later synchronisation";
  for (const auto& url : endpointUrls()) EXPECT_TRUE(manager->pathForCachedUrl(url, key)) << url;
}

TEST_F(DataSetManagerTest, AddingAndRemovingRecordTheirEventsAndKeepTheCurrentDataSet) {
  auto manager = makeManager();
  auto other = manager->addDataSet("other", HXCachingScopeDetailed);
  ASSERT_TRUE(other);
  manager->setCachingStrategy(HXCachingStrategyEvictable, other->cacheItem());
  EXPECT_FALSE(manager->addDataSet("other"));  // managed already: untouched
  // The refused call came with the default scope, which is basic; had it been applied to the
  // existing data set, detailed would be lost.
  EXPECT_EQ(other->cacheItem()->cachingScope(), HXCachingScopeDetailed);
  EXPECT_FALSE(manager->addDataSet("../escape"));
  EXPECT_FALSE(fs::exists(root.parent_path() / "escape"));
  EXPECT_FALSE(manager->pathForCachingDataSetId(".."));

  auto current = manager->addDataSet(key);
  ASSERT_EQ(current->cachingStrategy(), HXCachingStrategyKeep);
  // The data set of the current key is not removed on request. The call returns false, keeps the
  // folder and changes the strategy from keep to evictable.
  EXPECT_FALSE(manager->removeDataSet(current));
  EXPECT_EQ(current->cachingStrategy(), HXCachingStrategyEvictable);
  EXPECT_TRUE(fs::exists(root / key));
  EXPECT_TRUE(manager->removeDataSet(other));
  EXPECT_FALSE(fs::exists(root / "other"));
  EXPECT_FALSE(manager->removeDataSet(other));  // no longer managed

  auto eventNames = [&] {
    std::vector<std::string> names;
    for (const auto& event : usageEvents)
      names.push_back(event["name"].get<std::string>() + " " + event["parameters"].dump());
    return names;
  };
  // Requests are recorded whether or not they succeed: four adds, counting the duplicate and the
  // refused id, and three removals. The removal of the current data set says keep, so the event is
  // written before the strategy changes.
  EXPECT_EQ(eventNames(),
            (std::vector<std::string>{
                R"(dataset_added {"sync_scope":"detailed"})", R"(dataset_added {"sync_scope":"basic"})",
                R"(dataset_added {"sync_scope":"basic"})", R"(dataset_added {"sync_scope":"basic"})",
                R"(dataset_removed {"sync_scope":"basic","sync_strategy":"keep"})",
                R"(dataset_removed {"sync_scope":"detailed","sync_strategy":"evictable"})",
                R"(dataset_removed {"sync_scope":"detailed","sync_strategy":"evictable"})"}));
  // The delegate, by contrast, hears of what really happened: two additions and one removal out of
  // seven requests.
  EXPECT_EQ(events->calls, (std::vector<std::string>{"added other", "added " + key, "removed other"}));

  // The strategy the removal request left is what a restart finds.
  auto restarted = makeManager();
  EXPECT_EQ(restarted->dataSetWithId(key)->cachingStrategy(), HXCachingStrategyEvictable);
}

TEST_F(DataSetManagerTest, RemovingADataSetWhileItSynchronisesStopsItsWork) {
  // With the key of the data set still current, removeDataSet would refuse, so another key is made
  // current before anything else.
  setCurrentKey("another-key");
  auto manager = makeManager();
  auto dataSet = manager->addDataSet(key);
  auto gate = std::make_shared<LoopbackGate>();
  const std::string syncFile = backend->syncUrl("dataset", "en");
  backend->holdOn(syncFile, gate);
  std::optional<Result> itemResult;
  bool cycleEnded = false;
  manager->synchronizeCacheItems(
      dataSet->allCacheItems(), [&](Result) { cycleEnded = true; }, [&](Result r) { itemResult = r; });
  // Makes sure that the removal meets a request in flight; without this wait the item might be
  // removed before it had begun.
  ASSERT_TRUE(backend->waitForRequests(syncFile, 1));
  EXPECT_TRUE(manager->removeDataSet(dataSet));
  ASSERT_TRUE(platform.runMainUntil([&] { return cycleEnded; }));
  // The held answer is released after the removal, so that it arrives late. Neither the folder nor
  // a follow-up download may come of it, which is checked once everything has settled.
  gate->open();
  ASSERT_TRUE(itemResult);
  ASSERT_TRUE(*itemResult);
  EXPECT_EQ((*itemResult)->code, HXErrorCode::SynchronisationCancelled);
  platform.settle();
  EXPECT_FALSE(fs::exists(root / key));
  EXPECT_EQ(backend->requestCount(backend->syncUrl("venues", "en")), 0u);
}

TEST_F(DataSetManagerTest, AnEvictableDataSetUnusedForAWeekGoesAtTheEndOfACycleAlsoAfterARestart) {
  // The age limit in seconds, taken from the manager so that the times below follow it if it
  // changes.
  const double week = HXDataSetCacheManager::kInactiveDataSetAge;
  auto manager = makeManager();
  for (const char* id : {"old", "young", "kept"}) ASSERT_TRUE(manager->addDataSet(id));
  manager->addDataSet(key);
  for (const char* id : {"old", "young"})
    manager->setCachingStrategy(HXCachingStrategyEvictable, manager->dataSetWithId(id)->cacheItem());
  manager->setCachingStrategy(HXCachingStrategyEvictable, manager->dataSetWithId(key)->cacheItem());
  platform.advance(std::chrono::seconds(1));
  // The use is noted at second 1, the others stand at second 0. At the end of the next step old
  // has an age of exactly one week and young of one week less a second.
  manager->registerActiveDataSetId("young");
  platform.advance(std::chrono::seconds(static_cast<int>(week) - 1));  // "old" is exactly a week old

  // The restart forces the times of last use to come from disk; a manager that counted from its
  // own start would find nothing old enough.
  manager.reset();
  auto restarted = makeManager();
  ASSERT_EQ(restarted->managedDataSets().size(), 4u);
  events->calls.clear();
  EXPECT_FALSE(synchronise(*restarted, restarted->dataSetWithId(key)->allCacheItems()));
  // The removal comes after the cycle has ended. The current data set is evictable too but stays,
  // and kept stays because of its strategy although it is as old as the removed one.
  EXPECT_EQ(events->calls, (std::vector<std::string>{"cycle starts", "data set starts " + key,
                                                     "item starts " + key, "item ends " + key,
                                                     "data set ends " + key, "cycle ends", "removed old"}));
  EXPECT_FALSE(fs::exists(root / "old"));
  std::vector<std::string> left;
  for (const auto& dataSet : restarted->managedDataSets()) left.push_back(dataSet->dataSetId());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected{"kept", "young", key};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  // A removal for age is not recorded as a usage event, unlike one made through removeDataSet.
  for (const auto& event : usageEvents) EXPECT_NE(event["name"], "dataset_removed");

  // A second later "young" is a week old too.
  platform.advance(std::chrono::seconds(1));
  // An age equal to the limit is enough: young was last used at second 1 and the clock now stands
  // at one week plus 1.
  restarted->removeDataSetsInactiveForMoreThan(week);
  EXPECT_FALSE(restarted->dataSetWithId("young"));
  EXPECT_TRUE(restarted->dataSetWithId("kept"));
  EXPECT_TRUE(restarted->dataSetWithId(key));
}

TEST_F(DataSetManagerTest, ASizeFetchTellsItsOwnDelegateAndLeavesTheSizes) {
  auto manager = makeManager();
  auto dataSet = manager->addDataSet(key, HXCachingScopeFull);
  auto sizes = std::make_shared<ManagerEvents>();
  manager->fetchSyncSizesForDataSetCaches({dataSet}, sizes);
  // The check for an empty list has to come first, since back() on an empty vector is undefined.
  ASSERT_TRUE(
      platform.runMainUntil([&] { return !sizes->calls.empty() && sizes->calls.back() == "sizes end"; }));
  EXPECT_EQ(sizes->calls,
            (std::vector<std::string>{"sizes start", "sizes start " + key, "sizes end " + key, "sizes end"}));
  EXPECT_TRUE(dataSet->hasScopedDataSetSize());
  EXPECT_GT(dataSet->syncSize(), 0u);
  // The progress of a size fetch goes to the delegate passed with the call; the manager's own
  // delegate still knows of nothing but the add.
  EXPECT_EQ(events->calls, (std::vector<std::string>{"added " + key}));
}

TEST_F(DataSetManagerTest, ACallFromAnotherThreadIsAnAssertionFailure) {
  auto manager = makeManager();
  auto dataSet = manager->addDataSet(key);
  std::string message;
  // The exception is caught inside the thread, because one that leaves a thread's function ends
  // the whole process. The join lets the message be read afterwards without a lock.
  std::thread([&] {
    try {
      manager->synchronizeCacheItems(dataSet->allCacheItems());
    } catch (const FatalError& error) {
      message = error.what();
    }
  }).join();
  // The text names the inner function that does the check and not the public method called above,
  // so renaming that function breaks this expectation.
  EXPECT_NE(message.find("Assertion failure: isMainThread() in scheduleCacheItemsForSync"), std::string::npos)
      << message;
  // The assertion stops the call before any item is scheduled, so the manager is left idle and not
  // halfway into a cycle.
  EXPECT_FALSE(manager->isSyncing());
}

}  // namespace
}  // namespace corvella::testing
