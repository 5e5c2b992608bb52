// The cache item on its own: its stored dictionary, sync results, removal candidates, and
// the shape of the task graph it builds (made, not run).
#include <gtest/gtest.h>

#include "Private/data/datasets/HXDataSetCacheItem.h"
#include "Private/data/datasets/HXDataSetCacheTrimTask.h"
#include "Private/data/datasets/HXDataSetUrlDownloadTask.h"
#include "Private/data/datasets/HXSwitchToOnlineTilesTask.h"
#include "Private/data/datasets/HXTilePackageUnzipTask.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

using Json = nlohmann::json;
using Date = HXDataSetCacheItem::Date;
// Five of these are 5 368 709 120, above the 4 294 967 296 values of 32 bits, so a size cut to 32
// bits would be noticed.
constexpr std::uint64_t kGiB = 1ull << 30;

Date at(std::int64_t seconds) { return Date(std::chrono::seconds(seconds)); }

std::shared_ptr<HXUrlResourceGroup> group(const char* type, std::vector<std::string> urls,
                                          std::int64_t size = 0) {
  return std::make_shared<HXUrlResourceGroup>(type, std::move(urls), size);
}

// An unset timestamp is stored as 0 and read back as unset, not as 1970. Dates are kept in whole
// seconds, and sizes must pass through unchanged even above 32 bits.
TEST(CacheItemDictionary, RoundTripKeepsTimestampsUnsetAndSizesWhole) {
  TestEnvironment environment;  // the language store's defaults
  auto fresh = HXDataSetCacheItem::initWithId("abc");
  EXPECT_EQ(fresh->cachingStrategy(), HXCachingStrategyKeep);
  EXPECT_EQ(fresh->language(), "en");
  const Json stored = fresh->asDictionary();
  EXPECT_EQ(stored.size(), 12u);
  EXPECT_EQ(stored["cachedTimestamp"], 0);
  EXPECT_EQ(stored["name"], "");

  auto full = HXDataSetCacheItem::initWithId("key");
  full->setName("Venue");
  // With no language of its own the item falls back to the default, so "en" is expected after
  // reading it back.
  full->setLanguage(std::nullopt);
  full->setCachingStrategy(HXCachingStrategyEvictable);
  full->setCachingScope(HXCachingScopeFull);
  full->setCurrentlyCachedScope(HXCachingScopeDetailed);
  full->setIsCached(true);
  full->setIsScheduledForSync(true);
  // The extra 900 milliseconds must be dropped in the dictionary: the value read back is
  // 1765843200 exactly.
  full->setCachedTimestamp(at(1765843200) + std::chrono::milliseconds(900));
  full->setSyncTimestamp(at(1765843100));
  full->setCachedSize(5 * kGiB);
  full->setSyncSize(4 * kGiB);

  struct Case {
    const char* what;
    Json dictionary;
    std::optional<Date> cached, synced;
    std::uint64_t cachedSize, syncSize;
  };
  // Each row gives a dictionary and what an item made from it must report. The third has only
  // three entries, so the missing sync size reads as 0; the last has none and still gives a usable
  // item.
  const Case cases[] = {
      {"never synchronised", stored, std::nullopt, std::nullopt, 0, 0},
      {"every field", full->asDictionary(), at(1765843200), at(1765843100), 5 * kGiB, 4 * kGiB},
      {"written before",
       Json{{"cachedTimestamp", 0}, {"syncTimestamp", 1700000000}, {"cachedSize", 5368709120ull}},
       std::nullopt, at(1700000000), 5 * kGiB, 0},
      {"nothing", Json::object(), std::nullopt, std::nullopt, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto item = HXDataSetCacheItem::initWithDictionary(c.dictionary);
    EXPECT_EQ(item->cachedTimestamp(), c.cached);
    EXPECT_EQ(item->syncTimestamp(), c.synced);
    EXPECT_EQ(item->cachedSize(), c.cachedSize);
    EXPECT_EQ(item->syncSize(), c.syncSize);
    // Writing and reading once more must change nothing, including for rows where defaults filled
    // in missing entries.
    EXPECT_EQ(HXDataSetCacheItem::initWithDictionary(item->asDictionary())->asDictionary(),
              item->asDictionary());
  }
  auto back = HXDataSetCacheItem::initWithData(full->asData());
  EXPECT_EQ(back->cachingItemId(), "key");
  EXPECT_EQ(back->name(), "Venue");
  EXPECT_EQ(back->language(), "en");
  EXPECT_EQ(back->cachingStrategy(), HXCachingStrategyEvictable);
  EXPECT_EQ(back->cachingScope(), HXCachingScopeFull);
  EXPECT_EQ(back->currentlyCachedScope(), HXCachingScopeDetailed);
  EXPECT_TRUE(back->isCached());
  EXPECT_TRUE(back->isScheduledForSync());

  // Text that cannot be parsed gives an item with an empty id instead of an exception. Its
  // strategy is Evictable, whereas a new item made with an id starts as Keep.
  auto unreadable = HXDataSetCacheItem::initWithData("{not json");
  EXPECT_EQ(unreadable->cachingItemId(), "");
  EXPECT_EQ(unreadable->cachingStrategy(), HXCachingStrategyEvictable);
  EXPECT_FALSE(unreadable->isCached());
}

// No errors and no cancelling give no result at all. A cancelled synchronisation gives its own
// code even when there are errors too; otherwise the errors are wrapped in one DataLoadingFailed.
TEST(CacheItemSyncResult, CancelledOrFailedSynchronisationsGiveTheirCodes) {
  const std::vector<HXError> errors = {HXSDKError(HXErrorCode::HTTPError),
                                       HXSDKError(HXErrorCode::TilePackageFailed)};
  EXPECT_FALSE(HXDataSetCacheItem::createSyncResultWithErrors({}, false));
  auto cancelled = HXDataSetCacheItem::createSyncResultWithErrors({}, true);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->code, HXErrorCode::SynchronisationCancelled);
  EXPECT_TRUE(cancelled->userInfo.empty());
  auto failed = HXDataSetCacheItem::createSyncResultWithErrors(errors, false);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, HXErrorCode::DataLoadingFailed);
  // The wrapped errors keep their order, so the second in the list is the tile package's.
  auto list = std::get<std::vector<HXErrorPtr>>(failed->userInfo.at(HXSyncUnderlyingErrorKey));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]->code, HXErrorCode::TilePackageFailed);
  EXPECT_EQ(HXDataSetCacheItem::createSyncResultWithErrors(errors, true)->code,
            HXErrorCode::SynchronisationCancelled);

  // Needed only from here on, because creating an item reads the language store, while the static
  // function above does not.
  TestEnvironment environment;
  auto item = HXDataSetCacheItem::initWithId("abc");
  // An error with a URL is filed under the URL's path, without host and query; one without a URL
  // is filed under its domain.
  item->addSyncResult(HXSDKError(HXErrorCode::HTTPError), "https://h.example/sync/venues?x=1");
  item->addSyncResult(HXError("NSPOSIXErrorDomain", 2), std::nullopt);
  ASSERT_TRUE(item->syncResult());
  EXPECT_EQ(item->syncResult()->code, HXErrorCode::DataLoadingFailed);
  EXPECT_TRUE(item->syncResult()->errorInfo("/sync/venues"));
  EXPECT_TRUE(item->syncResult()->errorInfo("NSPOSIXErrorDomain"));
}

// Each call of setSyncResources compares the new URLs with the earlier ones. URLs no longer listed
// are collected across calls and leave the set only when a later call lists them again.
TEST(CacheItemGroups, DroppedUrlsBecomeRemovalCandidatesUntilTheyComeBack) {
  TestEnvironment environment;
  auto item = HXDataSetCacheItem::initWithId("abc");
  // The numbers are priorities, one for each group in the same order.
  item->setSyncResources({group("json", {"u1", "u2"}), group("tiles", {"t"})}, {2, 0});
  EXPECT_TRUE(item->removalCandidates().empty());
  EXPECT_FALSE(item->removeCachedTilePackage());
  // Both u2 and the whole tiles group are gone now; losing the group is what asks for the cached
  // tile package to be removed.
  item->setSyncResources({group("json", {"u1"})}, {2});
  EXPECT_EQ(item->removalCandidates(), (std::set<std::string>{"t", "u2"}));
  EXPECT_TRUE(item->removeCachedTilePackage());
  // u2 is listed again and leaves the set, but t stays a candidate although it was dropped in an
  // earlier call.
  item->setSyncResources({group("json", {"u1", "u2"})}, {2});
  EXPECT_EQ(item->removalCandidates(), (std::set<std::string>{"t"}));
  // Only the two image kinds have a maximum age; other types, known or not, have none.
  EXPECT_EQ(HXDataSetCacheItem::maxAgeForResourceGroup(*group("images", {})), 7200);
  EXPECT_EQ(HXDataSetCacheItem::maxAgeForResourceGroup(*group("externalimages", {})), 7200);
  EXPECT_EQ(HXDataSetCacheItem::maxAgeForResourceGroup(*group("json", {})), std::nullopt);
  EXPECT_EQ(HXDataSetCacheItem::maxAgeForResourceGroup(*group("Something", {})), std::nullopt);
}

// The tasks of a graph by kind, found from its aggregate.
struct Graph {
  std::shared_ptr<HXDataSetCacheTask> start, aggregate;
  std::vector<std::shared_ptr<HXDataSetUrlDownloadTask>> downloads;
  std::vector<std::shared_ptr<HXTilePackageUnzipTask>> unzips;
  std::shared_ptr<HXDataSetCacheTrimTask> trim;
  std::shared_ptr<HXSwitchToOnlineTilesTask> switchTask;

  // Relies on the start task being first and the aggregate second; at throws if either is missing.
  explicit Graph(const HXDataSetCacheItem::Tasks& tasks) : start(tasks.at(0)), aggregate(tasks.at(1)) {
    // Looks only at what the aggregate waits for directly. A task that the aggregate did not wait
    // for would not be found, so finding it here already shows that link.
    for (const auto& dependency : aggregate->dependencies()) {
      if (auto d = std::dynamic_pointer_cast<HXDataSetUrlDownloadTask>(dependency)) downloads.push_back(d);
      if (auto u = std::dynamic_pointer_cast<HXTilePackageUnzipTask>(dependency)) unzips.push_back(u);
      if (auto t = std::dynamic_pointer_cast<HXDataSetCacheTrimTask>(dependency)) trim = t;
      if (auto s = std::dynamic_pointer_cast<HXSwitchToOnlineTilesTask>(dependency)) switchTask = s;
    }
  }
  // Tells whether there is a direct link; a dependency reached through another task does not
  // count.
  bool dependsOn(const std::shared_ptr<platform::Operation>& task,
                 const std::shared_ptr<platform::Operation>& dependency) const {
    auto list = task->dependencies();
    return std::find(list.begin(), list.end(), dependency) != list.end();
  }
};

class CacheItemGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cache = HXFileCache::newWithFolder((environment.paths().cachesDirectory / "datasets" / "abc").string());
    // The item takes the target paths of its downloads and the tile folders from this cache, so it
    // is set before any graph is built.
    item->setCache(cache);
  }
  TestPlatform platform;
  TestEnvironment environment;
  std::shared_ptr<HXFileCache> cache;
  // Declared after the environment, because creating the item reads the language store's defaults.
  std::shared_ptr<HXDataSetCacheItem> item = HXDataSetCacheItem::initWithId("abc");
};

TEST_F(CacheItemGraphTest, WithoutRemovalCandidatesDownloadsHangBetweenStartAndAggregate) {
  // No resources are set yet, so the graph is just the two outer tasks and the aggregate waits for
  // the start directly.
  Graph empty(item->getTasksForCaching());
  EXPECT_TRUE(empty.dependsOn(empty.aggregate, empty.start));  // never unordered, even with nothing between
  EXPECT_EQ(empty.aggregate->dependencies().size(), 1u);
  EXPECT_EQ(empty.start->name(), "Sync start task: abc");
  EXPECT_EQ(empty.aggregate->name(), "Sync aggregate task: abc");

  item->setSyncResources(
      {group("json", {"https://h/sync/a", "https://h/sync/b"}), group("images", {"https://h/i.png"}),
       group("tiles", {"https://h/tiles.zip"}, 300'000'000)},
      {2, 2, 0});
  Graph graph(item->getTasksForCaching());
  EXPECT_FALSE(graph.trim);
  EXPECT_FALSE(graph.switchTask);
  ASSERT_EQ(graph.downloads.size(), 4u);
  ASSERT_EQ(graph.unzips.size(), 1u);
  // Priority and maximum age for each download, in group order: two for json, one for images, one
  // for tiles. The priority comes from the list passed with the groups, the age from the group's
  // type.
  const std::pair<unsigned, std::optional<double>> expected[] = {
      {2, std::nullopt}, {2, std::nullopt}, {2, 7200}, {0, std::nullopt}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(graph.downloads[i]->priority(), expected[i].first);
    EXPECT_EQ(graph.downloads[i]->maxAge(), expected[i].second);
    EXPECT_TRUE(graph.dependsOn(graph.downloads[i], graph.start));
    EXPECT_TRUE(graph.downloads[i]->isOwnedBy(item));
  }
  // The download writes to the place where the cache itself looks for this URL.
  EXPECT_EQ(graph.downloads[3]->targetFilePath(), cache->pathForCachingItem("https://h/tiles.zip"));
  // Each download's time limit follows its group's estimated size.
  EXPECT_EQ(graph.downloads[0]->expectedSize(), 0);
  EXPECT_EQ(graph.downloads[3]->expectedSize(), 300'000'000);
  // The archive must be complete before it is unpacked, so the unzip waits for the tiles download
  // and reads the file that download wrote.
  EXPECT_TRUE(graph.dependsOn(graph.unzips[0], graph.downloads[3]));
  EXPECT_EQ(graph.unzips[0]->inputFile(), graph.downloads[3]->targetFilePath());
  EXPECT_EQ(graph.unzips[0]->targetFolder(), cache->cacheFolder() + "/tilecache-package");
  // The aggregate takes the highest of the group priorities 2, 2 and 0.
  EXPECT_EQ(graph.aggregate->priority(), 2u);
}

TEST_F(CacheItemGraphTest, DroppingTheTilesGroupSwitchesToOnlineTilesAndTrimsThePackage) {
  item->setSyncResources(
      {group("json", {"https://h/a", "https://h/b"}), group("tiles", {"https://h/tiles.zip"})}, {2, 0});
  item->setSyncResources({group("json", {"https://h/a"})}, {2});
  Graph graph(item->getTasksForCaching());
  ASSERT_TRUE(graph.switchTask);
  ASSERT_TRUE(graph.trim);
  EXPECT_TRUE(graph.dependsOn(graph.switchTask, graph.start));
  // The package folder may be deleted only after the change to online tiles, so the trim waits for
  // the switch.
  EXPECT_TRUE(graph.dependsOn(graph.trim, graph.switchTask));
  EXPECT_EQ(graph.switchTask->cacheFolder(), cache->cacheFolder());
  EXPECT_FALSE(graph.trim->owner());
  EXPECT_EQ(graph.trim->priority(), 0u);
  // Sorted along with the expected list, since the order of the deletions does not matter.
  auto deletions = graph.trim->paths();
  std::sort(deletions.begin(), deletions.end());
  // Dropping the package removes two things: the downloaded archive and the folder it was unpacked
  // into.
  std::vector<std::string> expected = {*cache->pathForCachingItem("https://h/b"),
                                       *cache->pathForCachingItem("https://h/tiles.zip"),
                                       cache->cacheFolder() + "/tilecache-package"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(deletions, expected);

  // Candidates while the tiles group stays: a trim after the start and after every
  // download and unzip, no switch.
  item->setSyncResources({group("json", {"https://h/a"}), group("tiles", {"https://h/tiles.zip"})}, {2, 3});
  Graph kept(item->getTasksForCaching());
  EXPECT_FALSE(kept.switchTask);
  ASSERT_TRUE(kept.trim);
  EXPECT_TRUE(kept.dependsOn(kept.trim, kept.start));
  ASSERT_EQ(kept.downloads.size(), 2u);
  ASSERT_EQ(kept.unzips.size(), 1u);
  for (const auto& download : kept.downloads) EXPECT_TRUE(kept.dependsOn(kept.trim, download));
  // The unzip has to be finished too, or the trim could delete files while the package is still
  // being unpacked.
  EXPECT_TRUE(kept.dependsOn(kept.trim, kept.unzips[0]));
  EXPECT_EQ(kept.aggregate->priority(), 3u);  // raised to the highest group's
}

}  // namespace
}  // namespace corvella::testing
