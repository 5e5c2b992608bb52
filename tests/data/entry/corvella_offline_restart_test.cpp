// The SDK from an application's start to its next start without network: a first process
// starts the SDK with the sample venue's key and synchronises from the loopback backend,
// then exits; with the backend stopped, a second process switches to offline mode, takes
// the key again and finds the library through the locations provider and the venue from
// what the first one stored. And an application's very first run, offline on its bundled
// resources, finds the same.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/entry/Corvella.h"
#include "Public/data/locations/HXLocationQuery.h"
#include "Public/data/network/HXNetworkReachabilityManager.h"
#include "Public/data/providers/HXVenueProvider.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_reachability.h"
#include "tests/support/sample_venue_backend.h"
#include "tests/support/sample_venue_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

constexpr char kStepVariable[] = "CORVELLA_TEST_RESTART_STEP";
constexpr char kFolderVariable[] = "CORVELLA_TEST_RESTART_FOLDER";
constexpr char kBackendVariable[] = "CORVELLA_TEST_RESTART_BACKEND";
constexpr char kKeyVariable[] = "CORVELLA_TEST_RESTART_KEY";

TEST(CorvellaOfflineRestart, ContentSynchronisedByOneProcessIsServedOfflineByTheNext) {
  TempDir folder;
  std::string key;
  std::string backendUrl;
  {
    SampleVenueBackend backend;
    key = backend.apiKey();
    backendUrl = backend.baseUrl();
    const Variables variables = {{kStepVariable, "sync"},
                                 {kFolderVariable, folder.path().string()},
                                 {kBackendVariable, backendUrl},
                                 {kKeyVariable, key}};
    ASSERT_EQ(runTestInChildProcess("CorvellaOfflineRestartChild.Step", variables), 0);
    EXPECT_GT(backend.requestCount("/sync/locations"), 0u);
  }
  // The backend has stopped.
  const Variables variables = {{kStepVariable, "offline"},
                               {kFolderVariable, folder.path().string()},
                               {kBackendVariable, backendUrl},
                               {kKeyVariable, key}};
  EXPECT_EQ(runTestInChildProcess("CorvellaOfflineRestartChild.Step", variables), 0);
}

// An application's first run ever, offline, with the sample venue as its resources and
// nothing stored yet: the first search finds the bundled locations.
TEST(CorvellaOfflineRestart, AFirstRunOfflineFindsTheBundledLocations) {
  TempDir folder;
  const Variables variables = {{kStepVariable, "bundled"},
                               {kFolderVariable, folder.path().string()},
                               {kBackendVariable, "http://127.0.0.1:9/"},
                               {kKeyVariable, SampleVenueFiles::read(sampleVenueFolder()).solutionId}};
  EXPECT_EQ(runTestInChildProcess("CorvellaOfflineRestartChild.Step", variables), 0);
}

// One process of the tests above: "sync", "offline" or "bundled", over the shared caches
// and user defaults.
TEST(CorvellaOfflineRestartChild, Step) {
  const char* step = std::getenv(kStepVariable);
  if (!step)
    GTEST_SKIP() << "runs only as a child of ContentSynchronisedByOneProcessIsServedOfflineByTheNext";
  const std::string folder = std::getenv(kFolderVariable);
  const std::string key = std::getenv(kKeyVariable);
  const bool bundled = std::string(step) == "bundled";
  const bool offline = bundled || std::string(step) == "offline";

  TestPlatform platform;
  TestEnvironment environment;
  platform::Paths paths = environment.paths();
  paths.cachesDirectory = std::filesystem::path(folder) / "caches";
  paths.userDefaultsDirectory = std::filesystem::path(folder) / "defaults";
  if (bundled) paths.appResourcesDirectory = sampleVenueFolder();
  platform::setPaths(paths);
  auto reachability = std::make_shared<FakeReachability>(offline ? 0 : platform::reach_flags::Reachable);
  platform::setDefaultReachabilitySource(reachability);
  auto api = HXCRAPI::sharedInstance();
  api->setCurrentBaseUrl(std::getenv(kBackendVariable));
  api->setUseFixedBackendUrl(true);

  if (!offline) {
    ASSERT_TRUE(Corvella::provideSolutionId(key));
    ASSERT_TRUE(platform.settle());
    std::vector<std::optional<HXError>> results;
    Corvella::synchronizeContent([&](std::optional<HXError> error) { results.push_back(error); });
    // A whole synchronisation: longer than the usual wait on a slow or sanitised build.
    ASSERT_TRUE(platform.runMainUntil([&] { return !results.empty(); }, std::chrono::seconds(90)));
    ASSERT_TRUE(platform.settle());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0]) << results[0]->description();
    HXServices::reset();
    return;
  }

  Corvella::setOfflineMode(true);
  ASSERT_TRUE(Corvella::provideSolutionId(key));
  ASSERT_TRUE(platform.settle());
  EXPECT_TRUE(Corvella::checkOfflineDataAvailability());
  ASSERT_TRUE(Corvella::currentSolution());

  // A search as an application makes it: through the locations provider, which loads the
  // default location source from the stored content.
  auto query = std::make_shared<HXLocationQuery>();
  query->setQuery("library");
  std::optional<std::shared_ptr<HXLocationDataset>> found;
  Corvella::locationsProvider()->getLocationsUsingQuery(
      query, [&](std::shared_ptr<HXLocationDataset> dataset, std::optional<HXError> error) {
        EXPECT_FALSE(error);
        found = dataset;
      });
  ASSERT_TRUE(platform.runMainUntil([&] { return found.has_value(); }));
  ASSERT_TRUE(*found && (*found)->list());
  ASSERT_FALSE((*found)->list()->empty());
  EXPECT_EQ((*found)->list()->front()->name(), "Library");

  std::shared_ptr<HXVenueCollection> venues;
  HXVenueProvider().getVenuesWithCompletion(
      [&](std::shared_ptr<HXVenueCollection> collection, std::optional<HXError>) { venues = collection; });
  ASSERT_TRUE(platform.runMainUntil([&] { return venues != nullptr; }));
  ASSERT_FALSE(venues->venues().empty());
  EXPECT_TRUE(venues->venues().front()->name());
  ASSERT_TRUE(platform.settle());
  HXServices::reset();
}

}  // namespace
}  // namespace corvella::testing
