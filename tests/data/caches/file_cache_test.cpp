/*
 * Stores items and named files in a sandboxed cache folder and checks their names, their content
 * and their removal. An item, such as a URL, is saved under a key from a generator that the whole
 * process shares, while a named file keeps its own name if that name is acceptable. The fixture
 * therefore sets the generator back around each test and makes the cache anew. Removing a folder
 * frees its name at once and can leave the deletion of the content to the background.
 */
#include <gtest/gtest.h>

#include "Private/data/caches/HXFileCache.h"
#include "Private/data/caches/HXFileCacheAttributes.h"
#include "tests/data/caches/caches_test_folder.h"
#include "tests/data/services/test_services.h"

using namespace corvella;

namespace fs = std::filesystem;

namespace {

HXFileCache::Bytes bytes(const std::string& text) { return HXFileCache::Bytes(text.begin(), text.end()); }

class FileCacheTest : public CachesTest {
 protected:
  void SetUp() override {
    CachesTest::SetUp();
    // No generator means the plain hash, whose values the first test pins.
    HXFileCache::setCacheKeyGenerator(nullptr);
    folder = (caches / "datasets" / "key").string();
    cache = HXFileCache::newWithFolder(folder);
    // A fatal failure in `SetUp` keeps the test body from running, so the tests can use `cache`
    // without a check.
    ASSERT_TRUE(cache);
  }
  void TearDown() override {
    HXFileCache::setCacheKeyGenerator(nullptr);
    CachesTest::TearDown();
  }
  std::string folder;
  std::shared_ptr<HXFileCache> cache;
};

TEST_F(FileCacheTest, HashKeysArePinnedDecimalTextsAndNeverTheItemItself) {
  // The file names outlive the process: these values must never change.
  const std::pair<std::string, std::string> vectors[] = {
      {"", "14695981039346656037"},
      {"a", "12638187200555641996"},
      {"https://api.corvella.example/sync/venues?solutionId=abc&lr=en&v=5", "7455344425966035905"},
  };
  for (const auto& [item, key] : vectors) EXPECT_EQ(HXFileCache::cacheKeyForCachingItem(item), key) << item;
  // No item gives no key, whereas an empty item has a key like any other text.
  EXPECT_EQ(HXFileCache::cacheKeyForCachingItem(std::nullopt), std::nullopt);
  // The file name is made of digits only, so the dots and slashes of an item cannot lead out of
  // the folder.
  EXPECT_EQ(HXFileCache::pathForCachingItem(std::string("../../etc/passwd"), folder),
            (fs::path(folder) / "3165797491972963834").string());
}

TEST_F(FileCacheTest, UrlSanitisingKeysShareOneFileAcrossRegionalBackends) {
  // The sanitising generator needs to know the production URL and the service domain to tell a
  // regional backend from a foreign host.
  corvella::testing::installServices([](HXServices& services) {
    services.backend.endpoints.productionApiUrl = "https://api.corvella.example/";
    services.backend.endpoints.serviceDomain = "corvella.example";
  });
  HXFileCache::setCacheKeyGenerator(std::make_shared<HXFileCacheUrlSanitizingKeyGenerator>());

  const std::string path = "/sync/venues?solutionId=abc&lr=en&v=5";
  // The same value that the test above pins for the production host: "api-eu" is replaced by "api"
  // before hashing, so a file from one region is found from another.
  EXPECT_EQ(HXFileCache::cacheKeyForCachingItem("https://api-eu.corvella.example" + path),
            "7455344425966035905");
  EXPECT_EQ(HXFileCache::cacheKeyForCachingItem("https://api.corvella.example" + path),
            "7455344425966035905");
  // Any other host is hashed as it stands.
  EXPECT_EQ(HXFileCache::cacheKeyForCachingItem("https://cdn.example.com" + path),
            HXFileCacheHashKeyGenerator().cacheKeyFromItemid("https://cdn.example.com" + path));
  EXPECT_NE(HXFileCache::cacheKeyForCachingItem("https://cdn.example.com" + path), "7455344425966035905");
}

TEST_F(FileCacheTest, SavesReadsAndRemovesItemsAtomically) {
  const std::string item = "https://api.corvella.example/sync/buildings?solutionId=abc&lr=en&v=5";
  EXPECT_FALSE(cache->saveDataItem(std::nullopt, item));
  EXPECT_FALSE(cache->saveDataItem(bytes("x"), std::nullopt));
  // `pathForCachedItem` answers only once the file is there; `pathForCachingItem` tells beforehand
  // where it would go.
  EXPECT_EQ(cache->pathForCachedItem(item), std::nullopt);
  ASSERT_TRUE(cache->pathForCachingItem(item));

  ASSERT_TRUE(cache->saveDataItem(bytes("[1,2]"), item));
  EXPECT_EQ(cache->pathForCachedItem(item), cache->pathForCachingItem(item));
  EXPECT_EQ(cache->cachedDataForItem(item), bytes("[1,2]"));
  EXPECT_EQ(cache->dictionaryFromCachedFileForUrl(item), nlohmann::json::array({1, 2}));

  // Saving again replaces the content. The bytes are kept whatever they are; only reading them as
  // JSON fails.
  ASSERT_TRUE(cache->saveDataItem(bytes("not json"), item));
  EXPECT_EQ(cache->dictionaryFromCachedFileForUrl(item), std::nullopt);
  // Valid JSON, but neither an object nor an array, so it gives nothing.
  ASSERT_TRUE(cache->saveDataItem(bytes("42"), item));
  EXPECT_EQ(cache->dictionaryFromCachedFileForUrl(item), std::nullopt) << "only an object or an array";

  cache->removeDataForItem(item);
  EXPECT_EQ(cache->cachedDataForItem(item), std::nullopt);
  EXPECT_EQ(cache->dictionaryFromCachedFileForUrl(item), std::nullopt);
  // No temporary files are left behind by the atomic writes.
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(FileCacheTest, NamedFilesStayInsideTheFolder) {
  ASSERT_TRUE(cache->saveDataFilename(bytes("{}"), "dataset-1.json"));
  EXPECT_EQ(cache->cachedDataForFilename("dataset-1.json"), bytes("{}"));
  EXPECT_FALSE(cache->saveDataFilename(std::nullopt, "other.json"));
  // The names fail for different reasons: some climb or nest, some name no file, and one has a
  // space. "/tmp/abs" is absolute, and joining it to a folder path would discard the folder.
  for (const std::string hostile : {"../escape", "a/b", "", "..", ".", "/tmp/abs", "sp ace"}) {
    EXPECT_FALSE(cache->saveDataFilename(bytes("x"), hostile)) << hostile;
    EXPECT_EQ(cache->cachedDataForFilename(hostile), std::nullopt) << hostile;
  }
  // The place that "../escape" would have reached, next to the folder.
  EXPECT_FALSE(fs::exists(fs::path(folder).parent_path() / "escape"));
}

TEST_F(FileCacheTest, RemovedFolderIsFreeAtOnceWhileItsContentGoesInTheBackground) {
  ASSERT_TRUE(cache->saveDataFilename(bytes(std::string(4096, 'x')), "big"));
  // At least the content's 4096 bytes; the exact figure is left open.
  EXPECT_GE(cache->cacheSize(), 4096u);
  cache->removeCacheFolder();
  EXPECT_FALSE(fs::exists(folder));
  // The folder can be made again at once.
  ASSERT_TRUE(cache->createCacheFolderIfNeeded());
  // The new folder starts at 0 even if the old content is still being deleted, because that now
  // lies under the ".DELETED" name.
  EXPECT_EQ(cache->cacheSize(), 0u);
  // The deletion has no completion to wait for, so the test polls until the twin is gone, for ten
  // seconds at most.
  EXPECT_TRUE(eventually([&] { return !fs::exists(folder + ".DELETED"); }));
}

TEST_F(FileCacheTest, RemovalWithAnEarlierTwinStillPresentDeletesInPlace) {
  // The name the folder would be moved to is already taken, so its content has to be deleted where
  // it is, before the call returns.
  fs::create_directories(folder + ".DELETED/leftover");
  ASSERT_TRUE(cache->saveDataFilename(bytes("x"), "file"));
  cache->removeCacheFolder();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(folder + ".DELETED/leftover")) << "the twin is not touched";

  // A folder that does not exist: nothing changes.
  HXFileCache::newWithFolder((caches / "other").string())->removeCacheFolder();
  EXPECT_TRUE(fs::exists(folder + ".DELETED/leftover"));
}

// Unlike a removal, clearing leaves the folder in place, so the next save works without creating
// it again.
TEST_F(FileCacheTest, ClearCacheLeavesAnEmptyUsableFolder) {
  ASSERT_TRUE(cache->saveDataFilename(bytes("x"), "file"));
  cache->clearCache();
  ASSERT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_TRUE(cache->saveDataFilename(bytes("y"), "file"));
}

TEST_F(FileCacheTest, FolderThatCannotBeCreatedGivesNoCache) {
  writeFile(caches / "plain-file", "x");
  // A plain file stands where a parent folder is needed, so no folder can be made below it.
  EXPECT_EQ(HXFileCache::newWithFolder((caches / "plain-file" / "sub").string()), nullptr);
  EXPECT_EQ(HXFileCache::newWithFolder(""), nullptr);
}

// Of the four files only "a" is listed: "b" has no endpoint, "c" has another one, and "d" has the
// right one but lies a level deeper.
TEST_F(FileCacheTest, EndpointAttributeListsOnlyTheFoldersOwnTaggedEntries) {
  writeFile(fs::path(folder) / "a", "1");
  writeFile(fs::path(folder) / "b", "2");
  writeFile(fs::path(folder) / "c", "3");
  writeFile(fs::path(folder) / "sub" / "d", "4");
  xattr_setApiEndpoint((fs::path(folder) / "a").string(), "/sync/locations");
  xattr_setApiEndpoint((fs::path(folder) / "c").string(), "/sync/venues");
  xattr_setApiEndpoint((fs::path(folder) / "sub" / "d").string(), "/sync/locations");

  EXPECT_EQ(HXFileCache::pathsForCacheItemsWithApiEndpointAttr("/sync/locations", folder),
            std::vector<std::string>{(fs::path(folder) / "a").string()});
  // A missing folder gives an empty list rather than an error.
  EXPECT_TRUE(
      HXFileCache::pathsForCacheItemsWithApiEndpointAttr("/sync/locations", folder + "-missing").empty());
}

}  // namespace
