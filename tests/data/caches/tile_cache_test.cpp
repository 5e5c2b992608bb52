// The tile cache: strategies and folders per data set, lookups under each strategy, tiles
// stored in the background, the strategy-changed notification, and tile file names that
// never leave their folder.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/caches/HXOfflineBundleHelper.h"
#include "Private/data/caches/HXTileCache.h"
#include "platform/graphics/image_codec.h"
#include "tests/data/caches/caches_test_folder.h"
#include "tests/support/test_platform.h"

namespace fs = std::filesystem;
namespace platform = corvella::platform;
using corvella::HXTileCache;
using corvella::HXTileCacheStrategy_Online;
using corvella::HXTileCacheStrategy_TilePackage;
using corvella::HXTileCacheStrategy_Unknown;

namespace {

// Four pixels of four bytes each make 16 bytes, in rows of 8. Every byte has the same value, so
// the shade alone tells one test tile from another.
std::shared_ptr<platform::Image> tileImage(std::uint8_t shade) {
  std::vector<std::uint8_t> pixels(2 * 2 * 4, shade);
  return platform::Image::fromPixels(platform::PixelFormat::ARGB32, 2, 2, 8, pixels);
}

// Loaded tiles are encoded again and compared with this text, which compares the picture without
// depending on how the file was written.
std::string pngOf(std::uint8_t shade) { return *platform::encodePng(*tileImage(shade)); }

// Gives each test a cache that starts under Online without a base path, and records the
// strategy-changed posts of that cache. Tests that need files call setBasePath first, then store a
// tile and look it up.
class TileCacheTest : public CachesTest {
 protected:
  void SetUp() override {
    CachesTest::SetUp();
    HXOfflineBundleHelper::resetForTesting();
    dataSet = caches / "datasets" / "KEY";
    observer = platform::NotificationCenter::defaultCenter().addObserver(
        corvella::kHXNotificationTileCacheStrategyChanged, [this](const platform::Notification& n) {
          // Other caches, such as the shared instance, can post the same notification; only this
          // test's cache is counted.
          if (n.sender != platform::ObjectId(cache)) return;
          notifiedOn.push_back(std::this_thread::get_id());
        });
  }
  void TearDown() override {
    // Comes before the rest of the teardown so that tile writes still queued do not run while the
    // test's folders are being taken down.
    platform.settle();
    HXOfflineBundleHelper::resetForTesting();
    CachesTest::TearDown();
  }
  // Stores a tile and waits for the background write to be complete, attribute included.
  void store(const std::string& url, std::uint8_t shade) {
    cache->cacheImage(tileImage(shade), url);
    auto path = cache->pathForFileCachingImageForUrl(url);
    ASSERT_TRUE(path);
    // Waits for the URL attribute and not just for the file, because under Online a tile without
    // it is not served.
    ASSERT_TRUE(eventually([&] { return xattr_valueForAttribute(*path, "tilecache:url") == url; }));
  }

  // Declared before the cache, so it is constructed earlier and destroyed later than the cache
  // that uses it.
  corvella::testing::TestPlatform platform;
  std::shared_ptr<HXTileCache> cache = HXTileCache::newWithStrategy(HXTileCacheStrategy_Online);
  platform::ObserverToken observer;
  // Has no lock. That works because a post arrives on the thread that changed the strategy, and
  // the tests change it on their own thread only.
  std::vector<std::thread::id> notifiedOn;
  fs::path dataSet;
  const std::string tileUrl = "https://tiles.example/venue1/default/10/18/543/321.png";
};

TEST_F(TileCacheTest, TileFileNamesUseTheLastFourRawPathComponentsOnly) {
  // The name joins the last four path components with underscores, ignoring the query and empty
  // components. There is no name with fewer than four components, or when one of those four is a
  // single or double dot. In /x/../b/c/d.png the last four are "..", b, c and d.png, so it is
  // refused.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"https://tiles.example/venue1/default/10/18/543/321.png", "10_18_543_321.png"},
      {"https://tiles.example/a/b/c/d.png?style=x", "a_b_c_d.png"},
      {"https://tiles.example/a//b/c/d.png", "a_b_c_d.png"},
      {"https://tiles.example/%2E%2E/%2F/x/y.png", "%2E%2E_%2F_x_y.png"},  // still encoded: stays inside
      {"https://tiles.example/b/c/d.png", std::nullopt},
      {"https://tiles.example/x/../b/c/d.png", std::nullopt},
      {"https://tiles.example/a/./b/c.png", std::nullopt},
      {"https://tiles.example/a/b/c/..", std::nullopt},
      {"not a url/a/b/c/d", std::nullopt},
  };
  for (const auto& [url, name] : cases) {
    EXPECT_EQ(HXTileCache::filenameForFileCachingImageForUrl(url), name) << url;
  }
}

TEST_F(TileCacheTest, AHostileTileUrlWritesNothing) {
  cache->setBasePath(dataSet.string());
  // The first two URLs have a double dot among their last four components, and the third has a
  // single component, so none of them yields a file name.
  for (const std::string url : {"https://evil.example/../../../x.png",
                                "https://evil.example/a/../../b/c/x.png", "https://evil.example/x.png"}) {
    cache->cacheImage(tileImage(9), url);
    EXPECT_EQ(cache->cachedImageForUrl(url), nullptr);
  }
  store(tileUrl, 1);  // queued after the hostile ones: they have run when it is there
  std::vector<std::string> files;
  // Walks the whole caches folder, not just the tile folder, so a file written outside the data
  // set would show up as well.
  for (const auto& entry : fs::recursive_directory_iterator(caches)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), caches).string());
  }
  EXPECT_EQ(files, (std::vector<std::string>{"datasets/KEY/tilecache-online/10_18_543_321.png"}));
}

TEST_F(TileCacheTest, UnderOnlineATileIsServedOnlyForItsExactUrl) {
  EXPECT_EQ(cache->cachedImageForUrl(tileUrl), nullptr);  // no base path: nothing
  cache->cacheImage(tileImage(1), tileUrl);
  // The store runs in the background, so checking the folder earlier could pass simply because
  // nothing had run yet.
  platform.settle();
  EXPECT_FALSE(fs::exists(caches / "datasets"));

  cache->setBasePath(dataSet.string());
  EXPECT_EQ(cache->strategy(), HXTileCacheStrategy_Online);
  EXPECT_EQ(cache->cachePath(), (dataSet / "tilecache-online").string());
  store(tileUrl, 7);
  auto image = cache->cachedImageForUrl(tileUrl);
  ASSERT_NE(image, nullptr);
  // Shade 7 comes back from the file on disk, which shows that the lookup reads what the
  // background write stored.
  EXPECT_EQ(*platform::encodePng(*image), pngOf(7));
  // Same last four components, other host or style: not this tile.
  EXPECT_EQ(cache->cachedImageForUrl("https://other.example/venue1/default/10/18/543/321.png"), nullptr);
  EXPECT_EQ(cache->cachedImageForUrl("https://tiles.example/venue1/dark/10/18/543/321.png"), nullptr);
  // A file without the attribute (a failed or foreign write) is not served either.
  std::ofstream(dataSet / "tilecache-online" / "1_2_3_4.png") << pngOf(3);
  EXPECT_EQ(cache->cachedImageForUrl("https://tiles.example/1/2/3/4.png"), nullptr);

  // The tile's file and attribute are still in place; the strategy alone makes the lookup give
  // nothing.
  cache->setStrategy(HXTileCacheStrategy_Unknown);
  EXPECT_EQ(cache->cachedImageForUrl(tileUrl), nullptr);
}

// A stored tile goes to the online folder even while the strategy is TilePackage. Package tiles
// are served by file name without comparing URLs, so a fetched tile in the package folder would be
// handed out for other hosts and styles too.
TEST_F(TileCacheTest, ATileFetchedOnlineStaysOutOfThePackageWhenTheStrategyChangedMeanwhile) {
  cache->setBasePath(dataSet.string());
  // The tile was fetched under Online; a package arrived before it was stored.
  cache->setStrategy(HXTileCacheStrategy_TilePackage);
  cache->cacheImage(tileImage(5), tileUrl);
  const fs::path online = dataSet / "tilecache-online" / "10_18_543_321.png";
  ASSERT_TRUE(
      eventually([&] { return xattr_valueForAttribute(online.string(), "tilecache:url") == tileUrl; }));
  EXPECT_FALSE(fs::exists(dataSet / "tilecache-package" / "10_18_543_321.png"));
  // Under TilePackage no URL with that file name gets it.
  EXPECT_EQ(cache->cachedImageForUrl("https://other.example/venue1/default/10/18/543/321.png"), nullptr);
  // Back under Online the same file is found, since its attribute matches the URL exactly.
  cache->setStrategy(HXTileCacheStrategy_Online);
  auto image = cache->cachedImageForUrl(tileUrl);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(*platform::encodePng(*image), pngOf(5));
}

TEST_F(TileCacheTest, BasePathChoosesTheStrategyAndPostsFromTheSecondPathOn) {
  // The folder has to exist before setBasePath, which looks for it at that moment to choose the
  // strategy.
  fs::create_directories(dataSet / "tilecache-package");
  cache->setBasePath(dataSet.string());
  EXPECT_EQ(cache->strategy(), HXTileCacheStrategy_TilePackage);
  EXPECT_EQ(cache->cachePath(), (dataSet / "tilecache-package").string());
  EXPECT_TRUE(notifiedOn.empty());  // the first base path posts nothing

  const fs::path other = caches / "datasets" / "OTHER";
  // A plain file with the package folder's name does not count as a package, so Online is chosen.
  writeFile(other / "tilecache-package", "a file, not a folder");
  cache->setBasePath(other.string());
  EXPECT_EQ(cache->strategy(), HXTileCacheStrategy_Online);
  EXPECT_TRUE(fs::is_directory(other / "tilecache-online"));
  ASSERT_EQ(notifiedOn.size(), 1u);
  EXPECT_EQ(notifiedOn[0], std::this_thread::get_id());  // synchronously, on the posting thread

  // The same path again changes nothing, even with a package folder there now.
  fs::remove(other / "tilecache-package");
  fs::create_directories(other / "tilecache-package");
  cache->setBasePath(other.string());
  EXPECT_EQ(cache->strategy(), HXTileCacheStrategy_Online);
  // Setting the strategy already in force posts nothing, so the count stays at 1.
  cache->setStrategy(HXTileCacheStrategy_Online);
  EXPECT_EQ(notifiedOn.size(), 1u);
  cache->setStrategy(HXTileCacheStrategy_TilePackage);
  EXPECT_EQ(notifiedOn.size(), 2u);
  EXPECT_EQ(cache->cachePath(), (other / "tilecache-package").string());
}

// Both calls compare the given path with this cache's own data set and ignore a path of another
// one. An update moves the cache to TilePackage and drops the online tiles; a removal moves it
// back to Online.
TEST_F(TileCacheTest, PackageUpdatesAndRemovalsOfThisDataSetOnly) {
  cache->setBasePath(dataSet.string());
  store(tileUrl, 1);
  cache->tilePackageCacheWasUpdated((caches / "datasets" / "OTHER" / "tilecache-package").string());
  EXPECT_EQ(cache->strategy(), HXTileCacheStrategy_Online);
  EXPECT_TRUE(notifiedOn.empty());

  // Shade 5 here against shade 1 in the online folder shows which of the two files a lookup has
  // used.
  writeFile(dataSet / "tilecache-package" / "10_18_543_321.png", pngOf(5));
  cache->tilePackageCacheWasUpdated((dataSet / "tilecache-package").string());
  EXPECT_EQ(cache->strategy(), HXTileCacheStrategy_TilePackage);
  EXPECT_EQ(notifiedOn.size(), 1u);
  EXPECT_FALSE(fs::exists(dataSet / "tilecache-online" / "10_18_543_321.png"));  // the online tiles went
  // Under TilePackage the package's tile is served for any URL with its file name.
  auto image = cache->cachedImageForUrl("https://elsewhere.example/10/18/543/321.png");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(*platform::encodePng(*image), pngOf(5));
  // Unpacked again while already TilePackage: still announced.
  cache->tilePackageCacheWasUpdated((dataSet / "tilecache-package").string());
  EXPECT_EQ(notifiedOn.size(), 2u);

  cache->tilePackageCacheWasRemoved((caches / "datasets" / "OTHER" / "tilecache-package").string());
  EXPECT_EQ(cache->strategy(), HXTileCacheStrategy_TilePackage);
  // This is the third post: one for the change to TilePackage, one for the repeated update, and
  // one for this return to Online.
  cache->tilePackageCacheWasRemoved((dataSet / "tilecache-package").string());
  EXPECT_EQ(cache->strategy(), HXTileCacheStrategy_Online);
  EXPECT_EQ(notifiedOn.size(), 3u);
  cache->tilePackageCacheWasRemoved((dataSet / "tilecache-online").string());  // Online already
  EXPECT_EQ(notifiedOn.size(), 3u);
}

TEST_F(TileCacheTest, PreloadedTilesComeFromTheResourcesUnderTilePackageOnly) {
  writeFile(resources / "res" / "10_18_543_321.png", pngOf(4));
  // Together with the API key set below, this makes the bundled tiles belong to the current data
  // set.
  writeFile(resources / "res" / "cr_sync_solutionid.json", R"({"solutionId":"KEY"})");
  writeFile(resources / "res" / "cr_sync_timestamp.json", R"({"timestamp":1700000000})");
  writeFile(resources / "res" / "cr_sync_tiles.json", "1");
  state->setAPIKey("KEY");
  // There is no package folder in this data set, so the strategy starts as Online although
  // embedded tiles exist.
  cache->setBasePath(dataSet.string());
  EXPECT_TRUE(cache->haveEmbeddedTiles());
  EXPECT_FALSE(cache->shouldCheckForPreloadedTiles());
  EXPECT_TRUE(cache->shouldCheckForOnlineTiles());
  // The resource is there, but under Online preloaded tiles are not consulted.
  EXPECT_EQ(cache->preloadedImageForUrl(tileUrl), nullptr);
  cache->setStrategy(HXTileCacheStrategy_TilePackage);
  EXPECT_TRUE(cache->shouldCheckForPreloadedTiles());
  auto image = cache->preloadedImageForUrl(tileUrl);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(*platform::encodePng(*image), pngOf(4));
  // Three path components give no tile file name, so there is no resource to look for.
  EXPECT_EQ(cache->preloadedImageForUrl("https://tiles.example/a/b/c.png"), nullptr);
}

TEST_F(TileCacheTest, TextsAndTheSharedInstance) {
  EXPECT_EQ(HXTileCache::stringForStrategy(1), "HXTileCacheStrategy_Online");
  EXPECT_EQ(HXTileCache::stringForStrategy(2), "HXTileCacheStrategy_TilePackage");
  EXPECT_EQ(HXTileCache::stringForStrategy(0), "HXTileCacheStrategy_Unknown");
  // Numbers outside the known strategies read as Unknown instead of failing.
  EXPECT_EQ(HXTileCache::stringForStrategy(7), "HXTileCacheStrategy_Unknown");
  EXPECT_NE(cache->debugDescription().find(": HXTileCacheStrategy_Online>"), std::string::npos);
  auto shared = HXTileCache::defaultTileCache();
  // The shared instance already exists at this point, so the call returns it and does not make a
  // second one.
  EXPECT_EQ(HXTileCache::createDefaultTileCacheWithStrategy(HXTileCacheStrategy_TilePackage), shared);
  // These two only build a path; the folder /d does not have to exist.
  EXPECT_EQ(HXTileCache::pathForTilePackageCacheInFolder("/d"), "/d/tilecache-package");
  EXPECT_EQ(HXTileCache::pathForOnlineTileCacheInFolder("/d"), "/d/tilecache-online");
}

// Strategy and folders change on one thread while lookups and stores run on others.
TEST_F(TileCacheTest, StrategyChangesRaceLookupsSafely) {
  cache->setBasePath(dataSet.string());
  std::atomic<bool> stop{false};
  // The results are ignored. The reader is there to overlap with the changes below, so a crash or
  // a data race reported by a sanitizer is what would fail here.
  std::thread reader([&] {
    while (!stop) {
      cache->cachedImageForUrl(tileUrl);
      cache->pathForFileCachingImageForUrl(tileUrl);
      cache->shouldCheckForPreloadedTiles();
    }
  });
  for (int i = 0; i < 200; ++i) {
    // Even rounds set Online and odd rounds TilePackage. Round 0 sets the Online already in force
    // and posts nothing, while the other 199 rounds each change the strategy and post once.
    cache->setStrategy(i % 2 ? HXTileCacheStrategy_TilePackage : HXTileCacheStrategy_Online);
    cache->cacheImage(tileImage(static_cast<std::uint8_t>(i)), tileUrl);
  }
  stop = true;
  // The reader uses the fixture's cache, so it has to end before the fixture goes away; a thread
  // still joinable when destroyed would end the program.
  reader.join();
  platform.settle();
  EXPECT_EQ(notifiedOn.size(), 199u);
}

}  // namespace
