/*
 * Checks how HXOfflineBundleHelper finds the data shipped in the application's resources. Each
 * test writes small files into a temporary resource folder and asks for the solution id, a
 * timestamp or the path for an endpoint. The solution id is the gate: without it, or for another
 * solution, the bundled files are treated as absent. The helper holds values it has read in state
 * shared by the whole process, so the fixture resets it before and after each test. Tile
 * timestamps also go through the user defaults, under a name built from the current API key.
 */
#include <gtest/gtest.h>

#include "Private/data/caches/HXOfflineBundleHelper.h"
#include "platform/storage/paths.h"
#include "platform/storage/user_defaults.h"
#include "tests/data/caches/caches_test_folder.h"
#include "tests/data/services/test_services.h"

using namespace corvella;

namespace fs = std::filesystem;
namespace platform = corvella::platform;
using Date = HXOfflineBundleHelper::Date;

namespace {

Date at(std::int64_t seconds) { return Date{std::chrono::seconds(seconds)}; }

class OfflineBundleHelperTest : public CachesTest {
 protected:
  void SetUp() override {
    CachesTest::SetUp();
    // Values read by an earlier test would otherwise answer for this test's new resource folder.
    HXOfflineBundleHelper::resetForTesting();
  }
  void TearDown() override {
    HXOfflineBundleHelper::resetForTesting();
    CachesTest::TearDown();
  }
  // Makes the resources belong to the given solution. The id goes into the JSON unescaped, so it
  // must not contain quotes or backslashes. std::to_string writes six decimals, so 1000 becomes
  // 1000.000000 and 1700000000.75 keeps its fraction.
  void bundleSolution(const std::string& id, double timestamp = 1700000000.5) {
    writeFile(res() / "cr_sync_solutionid.json", R"({"solutionId":")" + id + R"("})");
    writeFile(res() / "cr_sync_timestamp.json", R"({"timestamp":)" + std::to_string(timestamp) + "}");
  }
  fs::path res() const { return resources / "res"; }
};

// Data files alone count for nothing: both the path lookup and the tile check need the solution id
// to match first.
TEST_F(OfflineBundleHelperTest, WithoutSolutionIdNothingIsRead) {
  writeFile(res() / "cr_sync_venues_en.json", "[]");
  writeFile(res() / "cr_sync_tiles", "x");
  EXPECT_EQ(HXOfflineBundleHelper::offlineDataSolutionId(), std::nullopt);
  EXPECT_EQ(HXOfflineBundleHelper::offlinePathForEndpointData("sync/venues", "abc", "en"), std::nullopt);
  EXPECT_FALSE(HXOfflineBundleHelper::offlineDataHaveMapTilesForSolution("abc"));
  // A resource that appears later is read then: a missing one is tried again.
  bundleSolution("abc");
  EXPECT_EQ(HXOfflineBundleHelper::offlineDataSolutionId(), "abc");
}

// A path such as /sync/venues becomes cr_sync_venues, followed by an underscore and the language
// if there is one, then .json. An endpoint with its own extension gets no .json, so
// tiles/package.zip in da gives cr_tiles_package.zip_da.
TEST_F(OfflineBundleHelperTest, ResourceNamesFollowEndpointLanguageAndExtension) {
  bundleSolution("abc");
  for (const char* name : {"cr_sync_venues_en.json", "cr_sync_buildings.json", "cr_tiles_package.zip_da",
                           "cr_sync_graph_en.json"}) {
    writeFile(res() / name, "{}");
  }
  struct Case {
    std::string url;
    std::string solution;
    std::optional<std::string> file;
  };
  // With lr=da first, the name would be cr_sync_venues_da.json, which is not there, so the
  // existing English file must not be returned. The last two rows decode to languages containing a
  // slash and dots, and such a language must give no path, since it would otherwise become part of
  // a file name.
  const Case cases[] = {
      {"https://api.corvella.example/sync/venues?solutionId=abc&lr=en&v=5", "abc", "cr_sync_venues_en.json"},
      {"https://api.corvella.example/sync/buildings?solutionId=abc&v=5", "abc", "cr_sync_buildings.json"},
      {"https://api.corvella.example/sync/venues?lr=da&lr=en", "abc", std::nullopt},  // the first "lr" counts
      {"https://api.corvella.example/tiles/package.zip?lr=da", "abc", "cr_tiles_package.zip_da"},
      {"https://api.corvella.example/sync/venues?solutionId=xyz&lr=en", "xyz",
       std::nullopt},  // foreign solution
      {"https://api.corvella.example", "abc", std::nullopt},
      {"https://api.corvella.example/sync/venues?lr=..%2F..%2Fcr_sync_buildings", "abc", std::nullopt},
      {"https://api.corvella.example/sync/venues?lr=en%2F..", "abc", std::nullopt},
  };
  for (const auto& c : cases) {
    auto path = HXOfflineBundleHelper::offlinePathForEndpointUrl(c.url, c.solution);
    if (c.file) {
      EXPECT_EQ(path, (res() / *c.file).string()) << c.url;
    } else {
      EXPECT_EQ(path, std::nullopt) << c.url;
    }
  }
  // The endpoint and language can also be passed directly, and the same naming and the same check
  // of the language apply.
  EXPECT_EQ(HXOfflineBundleHelper::offlinePathForEndpointData("sync/graph", "abc", "en"),
            (res() / "cr_sync_graph_en.json").string());
  EXPECT_EQ(HXOfflineBundleHelper::offlinePathForEndpointData("sync/venues", "abc", "../x"), std::nullopt);
}

TEST_F(OfflineBundleHelperTest, TimestampIsReadOnceAndDefaultsTo1970) {
  bundleSolution("abc", 1700000000.75);
  // The fraction .75 must survive as 750000 microseconds, not be cut to whole seconds.
  EXPECT_EQ(HXOfflineBundleHelper::offlineDataTimestamp(), Date{std::chrono::microseconds(1700000000750000)});
  writeFile(res() / "cr_sync_timestamp.json", R"({"timestamp": 5})");
  EXPECT_EQ(HXOfflineBundleHelper::offlineDataTimestamp(), Date{std::chrono::microseconds(1700000000750000)})
      << "held for the life of the process";

  HXOfflineBundleHelper::resetForTesting();
  // A file that is there but lacks the timestamp entry gives second 0, not an empty result.
  writeFile(res() / "cr_sync_timestamp.json", R"({"other": 5})");
  EXPECT_EQ(HXOfflineBundleHelper::offlineDataTimestamp(), at(0));
}

// For the solution with bundled tiles the result is the later of the stored date and the bundle's
// date: with a bundle date of 1000, a stored 500 reads as 1000 and a stored 2000 as 2000. Without
// bundled tiles the stored date is returned as it is, or nothing if none was stored.
TEST_F(OfflineBundleHelperTest, TileTimestampIsNeverEarlierThanBundledTiles) {
  bundleSolution("abc", 1000);
  state->setAPIKey("abc");
  EXPECT_EQ(HXOfflineBundleHelper::userDefaultsKeyForTileDataTimestamp(), "cr-tileDataTimestamp-abc");

  writeFile(res() / "cr_sync_tiles", "");
  EXPECT_FALSE(HXOfflineBundleHelper::offlineDataHaveMapTilesForSolution("abc"))
      << "an empty file is no tiles";
  // The bundle's date of 1000 does not count here, because it applies only when there are bundled
  // tiles.
  EXPECT_EQ(HXOfflineBundleHelper::tileDataTimestamp(), std::nullopt);

  writeFile(res() / "cr_sync_tiles", "tiles");
  EXPECT_TRUE(HXOfflineBundleHelper::offlineDataHaveMapTilesForSolution("abc"));
  EXPECT_EQ(HXOfflineBundleHelper::tileDataTimestamp(), at(1000));
  HXOfflineBundleHelper::setTileDataTimestamp(at(500));
  EXPECT_EQ(HXOfflineBundleHelper::tileDataTimestamp(), at(1000));
  EXPECT_EQ(platform::UserDefaults::standard().date("cr-tileDataTimestamp-abc")->time, at(500))
      << "the stored value itself is kept";
  HXOfflineBundleHelper::setTileDataTimestamp(at(2000));
  EXPECT_EQ(HXOfflineBundleHelper::tileDataTimestamp(), at(2000));

  // Another key gets only what was stored for it.
  state->setAPIKey("other");
  EXPECT_EQ(HXOfflineBundleHelper::tileDataTimestamp(), std::nullopt);
  HXOfflineBundleHelper::setTileDataTimestamp(at(7));
  EXPECT_EQ(HXOfflineBundleHelper::tileDataTimestamp(), at(7));
  // Storing no date removes the entry from the defaults instead of leaving an empty one.
  HXOfflineBundleHelper::setTileDataTimestamp(std::nullopt);
  EXPECT_FALSE(platform::UserDefaults::standard().contains("cr-tileDataTimestamp-other"));
}

TEST_F(OfflineBundleHelperTest, ConditionalDateOnlyUntilTheDataSetHasItsOwnFile) {
  bundleSolution("abc", 1000);
  writeFile(res() / "cr_sync_venues_en.json", "[]");
  const std::string url = "https://api.corvella.example/sync/venues?solutionId=abc&lr=en&v=5";
  // The file name is arbitrary; what matters is whether a file exists at this path.
  const auto file = (caches / "datasets" / "abc" / "123").string();
  // The date needs three things at once: the bundle belongs to the solution, it contains this
  // endpoint in this language, and the data set has no file yet. The checks below take away one at
  // a time.
  EXPECT_EQ(HXOfflineBundleHelper::ifModifiedSinceForBundledUrl(url, file, "abc"), at(1000));
  EXPECT_EQ(HXOfflineBundleHelper::ifModifiedSinceForBundledUrl(url, file, "xyz"), std::nullopt);
  EXPECT_EQ(HXOfflineBundleHelper::ifModifiedSinceForBundledUrl(
                "https://api.corvella.example/sync/buildings?solutionId=abc&lr=en", file, "abc"),
            std::nullopt);
  // Once the data set has its own copy, the bundle's date no longer describes what is held, so no
  // date is given.
  writeFile(file, "[]");
  EXPECT_EQ(HXOfflineBundleHelper::ifModifiedSinceForBundledUrl(url, file, "abc"), std::nullopt);
}

// Either source is enough: the routing service reports cached networks for the id, or the
// resources hold the document and belong to that solution.
TEST_F(OfflineBundleHelperTest, RouteNetworksFromTheDataSetOrTheResources) {
  EXPECT_FALSE(HXOfflineBundleHelper::offlineDataHaveDirectionGraphsForSolution("abc"));
  corvella::testing::installServices([](HXServices& services) {
    // Answers yes for one id only, so every later result for abc or xyz comes from the resources.
    services.routing.hasCachedRouteNetworks = [](const std::string& id) { return id == "cached"; };
  });
  EXPECT_TRUE(HXOfflineBundleHelper::offlineDataHaveDirectionGraphsForSolution("cached"));
  bundleSolution("abc");
  EXPECT_FALSE(HXOfflineBundleHelper::offlineDataHaveDirectionGraphsForSolution("abc"));
  // The route-network document is a json resource.
  writeFile(res() / "cr_sync_graph", "g");
  EXPECT_FALSE(HXOfflineBundleHelper::offlineDataHaveDirectionGraphsForSolution("abc"));
  writeFile(res() / "cr_sync_graph.json", "[]");
  EXPECT_TRUE(HXOfflineBundleHelper::offlineDataHaveDirectionGraphsForSolution("abc"));
  EXPECT_FALSE(HXOfflineBundleHelper::offlineDataHaveDirectionGraphsForSolution("xyz"));
}

TEST_F(OfflineBundleHelperTest, TheSampleVenueIsReadableAsItStands) {
  platform::Paths p = platform::paths();
  p.appResourcesDirectory = fs::path(CORVELLA_SOURCE_DIR) / "resources" / "sample-venue";
  // Replaces the fixture's resource folder before the helper's first read. The solution id and
  // timestamp are held once read, so the order matters.
  platform::setPaths(p);
  auto id = HXOfflineBundleHelper::offlineDataSolutionId();
  // The id is dereferenced in the loop below, so the test cannot go on without it.
  ASSERT_TRUE(id);
  ASSERT_TRUE(HXOfflineBundleHelper::offlineDataTimestamp());
  for (const char* endpoint : {"sync/solutions", "sync/venues", "sync/buildings", "sync/locations",
                               "sync/categories", "sync/appconfig", "sync/appuserroles"}) {
    EXPECT_TRUE(HXOfflineBundleHelper::offlinePathForEndpointData(endpoint, *id, "en")) << endpoint;
  }
}

}  // namespace
