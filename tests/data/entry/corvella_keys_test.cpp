// The entry class's keys, solution and start-up against the sample venue's loopback
// backend: key validation, the refusal of keys unfit for a folder or a URL, a repeated key,
// the session's outcome (authorisation required, a refused key, the authorisation
// callback), the tile cache's strategy and the floor tile size, user roles and the
// network's state, the key's validity as an observable property, and the clean-up after an
// SDK update in a new process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Private/data/caches/HXFloorTileSize.h"
#include "Private/data/caches/HXTileCache.h"
#include "Private/data/datasets/HXDataSetCacheManager.h"
#include "Private/testing/HXTestHooks.h"
#include "Public/data/base/HXSDKVersion.h"
#include "Public/data/locations/HXLocationQuery.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/property_observation.h"
#include "platform/storage/user_defaults.h"
#include "tests/data/entry/corvella_fixture.h"
#include "tests/data/locations/location_service_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/sample_venue_files.h"

namespace corvella::testing {
namespace {

namespace fs = std::filesystem;

// Paths the tests use to inject faults and count requests: for the key "k" this gives
// "/k/api/validateapikey/" and gatewayPath gives "/k/api". The first is the check behind
// provideAPIKey, the second the session refresh that follows a key being taken.
std::string validatePath(const std::string& key) { return "/" + key + "/api/validateapikey/"; }
std::string gatewayPath(const std::string& key) { return "/" + key + "/api"; }

TEST_F(CorvellaTest, TheServicesCarryTheEntryClassAndKeepWhatWasInstalledBefore) {
  // Captured by value in both lambdas, so the counter lives as long as the services hold the
  // factory.
  auto made = std::make_shared<int>(0);
  installServices([made](HXServices& services) {
    services.routing.makeOfflineRoutingService = [made] {
      ++*made;
      return std::shared_ptr<HXRoutingServiceInterface>();
    };
  });
  // The reset comes after the installation, so the key below makes the entry class put its own
  // services on top of the ones just installed. Each reset in these tests is followed by setting a
  // delegate again.
  resetCorvellaForTesting();
  Corvella::setDelegate(delegate);
  ASSERT_TRUE(Corvella::provideSolutionId("services-key"));
  Corvella::setOfflineMode(true);
  const auto services = HXServices::current();
  EXPECT_EQ(HXServices::currentAPIKey(), "services-key");
  EXPECT_TRUE(HXServices::currentOfflineMode());
  EXPECT_EQ(services->content.memoryCache, Corvella::memoryCache());
  EXPECT_TRUE(services->content.currentSolution && services->content.solution &&
              services->content.venueAtPoint && services->content.appDataLoggingConfig);
  EXPECT_TRUE(services->locations.setReadableLocationId && services->locations.clearKeyScopedTables &&
              services->locations.locationsUsingFilters);
  EXPECT_TRUE(services->routing.routeNetworkGraphIds && services->routing.hasCachedRouteNetworks);
  EXPECT_TRUE(services->displayRules) << "icons load through the entry class's image provider";
  EXPECT_TRUE(services->backend.loopbackBackendsAllowed) << "kept from the services installed before";
  ASSERT_TRUE(services->routing.makeOfflineRoutingService);
  // The factory returns null; the call matters only for the counter it raises.
  services->routing.makeOfflineRoutingService();
  EXPECT_EQ(*made, 1) << "kept from the services installed before";
  services->entryClass.onError(HXSDKError(HXErrorCode::HTTPError));
  ASSERT_FALSE(delegate->codes().empty());
  // Only the last code is compared, because offline mode with a key that has no content may have
  // reported errors of its own before this one.
  EXPECT_EQ(delegate->codes().back(), HXErrorCode::HTTPError);
  // Offline mode is written to the user defaults, so it is switched off again before the test
  // ends.
  Corvella::setOfflineMode(false);
  ASSERT_TRUE(platform.settle());
}

TEST_F(CorvellaTest, KeyValidationAnswersOnceOnMainAndOnlyAValidKeyIsTaken) {
  struct Case {
    std::string name;
    // The fault takes the key as an argument because the paths it breaks contain it, and the key
    // is known only from the fixture's backend.
    std::function<void(SampleVenueBackend&, const std::string& key)> fault;
    bool accepted;
    // What the developer log and the delegate learn of a key not taken.
    const char* logged = "";
    // Stays 0 for the accepted case, where the loop moves on before it looks at the log or the
    // codes.
    std::int64_t reported = 0;
  };
  // The order matters: an unreachable backend still lets a key through when its content is at
  // hand, as the next test shows. The accepted case therefore comes last, since taking the key can
  // bring its content onto the device.
  const std::vector<Case> cases = {
      // First, while the device holds nothing of the key.
      {"no answer, nothing on the device",
       [](SampleVenueBackend& b, const std::string& key) { b.dropConnectionOn(validatePath(key)); }, false,
       "The backend cannot be reached to check the API key: connection error", HXErrorCode::HTTPError},
      {"401",
       [](SampleVenueBackend& b, const std::string& key) {
         b.failOn(validatePath(key), LoopbackAnswer::withStatus(401));
       },
       false, "The backend refused the API key: HTTP 401.", HXErrorCode::Forbidden},
      {"403",
       [](SampleVenueBackend& b, const std::string& key) {
         b.failOn(validatePath(key), LoopbackAnswer::withStatus(403));
       },
       false, "The backend refused the API key: HTTP 403.", HXErrorCode::Forbidden},
      {"200", [](SampleVenueBackend&, const std::string&) {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetCorvellaForTesting();
    // A new delegate for each case, so that a code reported in an earlier case cannot satisfy the
    // search at the end of the loop.
    auto heard = std::make_shared<RecordingDelegate>();
    Corvella::setDelegate(heard);
    // Faults are set by path and the key is the same in each case, so the previous case's fault
    // has to go before the next one is set.
    backend->clearFaults();
    // provideSolutionId takes a well-formed key without asking the backend first. That gives a
    // refused key something to leave untouched: the current key must still be "earlier-key"
    // afterwards.
    ASSERT_TRUE(Corvella::provideSolutionId("earlier-key"));
    c.fault(*backend, backend->apiKey());
    Answers<bool> answers;
    Corvella::provideAPIKey(backend->apiKey(), "vendor-key", answers.callback());
    EXPECT_TRUE(answers.values.empty()) << "the answer comes later, on main";
    ASSERT_TRUE(platform.settle());
    // Comparing the whole list checks the value and also that the callback ran exactly once.
    EXPECT_EQ(answers.values, std::vector<bool>{c.accepted});
    EXPECT_FALSE(answers.offMain);
    EXPECT_EQ(Corvella::getGoogleAPIKey(), "vendor-key") << "stored whatever the outcome";
    EXPECT_EQ(Corvella::getCorvellaAPIKey(), c.accepted ? backend->apiKey() : "earlier-key");
    if (c.accepted) continue;
    EXPECT_TRUE(platform.logContains(c.logged));
    const auto codes = heard->codes();
    // A search, not a comparison of the full list, so that errors from the earlier key's own
    // session do not matter.
    EXPECT_NE(std::find(codes.begin(), codes.end(), c.reported), codes.end());
  }
}

// No network, the right key: the backend cannot be reached, but the application's
// resources hold the key's content, which is served as offline.
TEST_F(CorvellaTest, AnUnreachableBackendTakesAKeyWhoseContentIsBundledAndServesIt) {
  platform::Paths paths = environment.paths();
  // Only the resources folder changes; caches and user defaults stay those of the test. The bundle
  // helper is reset after the new paths are set, so that it looks at this folder afresh.
  paths.appResourcesDirectory = sampleVenueFolder();
  platform::setPaths(paths);
  HXOfflineBundleHelper::resetForTesting();
  // The key check, the session and the location sync are all cut off, so the solution and the
  // library found below have to come from the bundled resources.
  backend->dropConnectionOn(validatePath(backend->apiKey()));
  backend->dropConnectionOn(gatewayPath(backend->apiKey()));
  backend->dropConnectionOn("/sync/locations");
  Answers<bool> answers;
  Corvella::provideAPIKey(backend->apiKey(), std::nullopt, answers.callback());
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(answers.values, std::vector<bool>{true});
  EXPECT_TRUE(platform.logContains("cannot be reached to check the API key: connection error"));
  // The answer about the key does not promise that the solution is loaded yet, so the test runs
  // the main loop until it is.
  ASSERT_TRUE(platform.runMainUntil([] { return Corvella::currentSolution() != nullptr; }));

  auto query = std::make_shared<HXLocationQuery>();
  query->setQuery("library");
  // The optional tells "not answered yet" from "answered with a null dataset". It is shared with
  // the callback so that a late answer still has somewhere to write if an assertion ends the test
  // early.
  auto found = std::make_shared<std::optional<std::shared_ptr<HXLocationDataset>>>();
  Corvella::locationsProvider()->getLocationsUsingQuery(
      query,
      [found](std::shared_ptr<HXLocationDataset> dataset, std::optional<HXError>) { *found = dataset; });
  ASSERT_TRUE(platform.runMainUntil([found] { return found->has_value(); }));
  ASSERT_TRUE(**found && (**found)->list() && !(**found)->list()->empty());
  EXPECT_EQ((**found)->list()->front()->name(), "Library");
  platform::setPaths(environment.paths());
}

TEST_F(CorvellaTest, AKeyThatCouldLeaveAFolderOrChangeAURLIsRefusedAndNothingIsWritten) {
  // Empty and dot names, path separators, a space, the characters that start a query, a fragment
  // or an escape in a URL, a line break, and letters outside ASCII.
  const std::vector<std::string> keys = {"",      ".",   "..",    "../outside", "a/b", "a b",
                                         "a?b=c", "a#b", "a%2Fb", "k\ney",      "ключ"};
  for (const auto& key : keys) {
    SCOPED_TRACE(key);
    // Each key goes through both overloads: one returns false at once, the other answers false
    // through its callback. Each refusal is reported, so 11 keys give the 22 codes expected below.
    EXPECT_FALSE(Corvella::provideSolutionId(key));
    Answers<bool> answers;
    Corvella::provideSolutionId(key, answers.callback());
    ASSERT_TRUE(platform.settle());
    EXPECT_EQ(answers.values, std::vector<bool>{false});
  }
  EXPECT_EQ(delegate->codes(), std::vector<std::int64_t>(keys.size() * 2, HXErrorCode::InvalidParameter));
  EXPECT_FALSE(Corvella::getCorvellaAPIKey());
  EXPECT_FALSE(platform::UserDefaults::standard().contains("cr-solution-id"));
  EXPECT_EQ(backend->server().requestCount(), 0u) << "nothing was sent";
  // Taken as a folder name under "datasets", the key "../outside" would end up beside that folder,
  // so both places are checked.
  EXPECT_FALSE(fs::exists(environment.paths().cachesDirectory / "datasets" / "outside"));
  EXPECT_FALSE(fs::exists(environment.paths().cachesDirectory / "outside"));
  EXPECT_EQ(postedCount(HXRequestClearCacheMemoryNotification), 0);
}

TEST_F(CorvellaTest, NoKeyIsFalseAndTheCurrentKeyAgainDoesNothingButForgetTheCallback) {
  EXPECT_FALSE(Corvella::provideSolutionId(std::nullopt));
  provideSampleKey();
  EXPECT_EQ(platform::UserDefaults::standard().string("cr-solution-id"), backend->apiKey());
  // Taking a key clears the memory caches once, and the reload at the end of its session resets
  // the map once. The same counts further down show that the repeated key did neither.
  EXPECT_EQ(postedCount(HXRequestClearCacheMemoryNotification), 1);
  EXPECT_EQ(postedCount(HXRequestResetMapNotification), 1);
  const auto sessions = backend->requestCount(gatewayPath(backend->apiKey()));

  int callbacks = 0;
  // With the session's details already there, the callback runs before the call returns. It would
  // otherwise be kept for later refreshes, which is what the repeated key below has to undo.
  Corvella::fetchAuthenticationDetails(
      [&](std::shared_ptr<HXAuthDetails>, std::optional<HXError>) { ++callbacks; });
  EXPECT_EQ(callbacks, 1) << "details exist already";
  EXPECT_TRUE(Corvella::provideSolutionId(backend->apiKey()));
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(backend->requestCount(gatewayPath(backend->apiKey())), sessions) << "no session refresh";
  EXPECT_EQ(postedCount(HXRequestClearCacheMemoryNotification), 1);
  EXPECT_EQ(postedCount(HXRequestResetMapNotification), 1);
  // A different key starts a new session refresh, whose end would call the callback a second time
  // if it were still held.
  ASSERT_TRUE(Corvella::provideSolutionId("another-key"));
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(callbacks, 1) << "the callback was forgotten";
}

TEST_F(CorvellaTest, ContentIsReloadedForTheKeyAndItsSolutionBecomesCurrent) {
  provideSampleKey();
  ASSERT_TRUE(Corvella::currentSolution());
  EXPECT_EQ(Corvella::currentSolution()->solutionId(), backend->venue().solutionId);
  const auto dataSet = Corvella::dataSetCacheManager()->dataSetForCurrentCorvellaAPIKey();
  ASSERT_TRUE(dataSet);
  // The data set is looked up by API key but carries the solution's id as its real id, which the
  // session's answer supplies.
  EXPECT_EQ(dataSet->realDatasetId(), backend->venue().solutionId);
  ASSERT_TRUE(Corvella::defaultLocationSource()) << "a default source is registered";
  EXPECT_EQ(Corvella::sources().size(), 1u);
  EXPECT_TRUE(delegate->codes().empty());
}

TEST_F(CorvellaTest, ARefreshEndingAfterTheKeyWasWithdrawnReloadsNothing) {
  ASSERT_TRUE(Corvella::provideSolutionId(backend->apiKey()));
  // Withdrawn without running the main loop in between, so the refresh is still under way and ends
  // with no current key.
  Corvella::unProvideAPIKey();
  // One from taking the key and one from withdrawing it.
  EXPECT_EQ(postedCount(HXRequestClearCacheMemoryNotification), 2);
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(postedCount(HXRequestResetMapNotification), 0);
  EXPECT_FALSE(Corvella::currentSolution());
}

TEST_F(CorvellaTest, RegisteredSourcesKeepTheApplicationsOwnAndADefaultSourceIsAddedOnlyWhenNeeded) {
  // Sources need a current key first; even an empty list throws without one.
  EXPECT_THROW(Corvella::registerLocationSources({}), HXException) << "no API key yet";
  provideSampleKey();
  const auto own = std::make_shared<FixedSource>(FixedSource::Locations{});
  // Registering replaces the list, so the default source that the key's reload had added is gone.
  Corvella::registerLocationSources({own});
  EXPECT_EQ(Corvella::sources(), Corvella::Sources{own});
  EXPECT_FALSE(Corvella::defaultLocationSource());
  Corvella::registerCurrentSources();
  EXPECT_EQ(Corvella::sources(), Corvella::Sources{own}) << "no default source was among them";

  // An empty list is the case where registerCurrentSources adds a default source by itself.
  Corvella::registerLocationSources({});
  Corvella::registerCurrentSources();
  ASSERT_EQ(Corvella::sources().size(), 1u);
  const auto first = Corvella::defaultLocationSource();
  ASSERT_TRUE(first);
  // With a default source in the list, registering again swaps it for a new one and keeps the
  // application's own source in front. Code that holds on to the old default source would be
  // looking at one no longer registered.
  Corvella::registerLocationSources({own, first});
  Corvella::registerCurrentSources();
  ASSERT_EQ(Corvella::sources().size(), 2u);
  EXPECT_EQ(Corvella::sources().front(), own);
  EXPECT_TRUE(Corvella::defaultLocationSource());
  EXPECT_NE(Corvella::defaultLocationSource(), first) << "the default source is made anew";
  ASSERT_TRUE(platform.settle());
}

TEST_F(CorvellaTest, ARefusedKeyPostsKeyInvalidAndTheAuthorisationCallbackHearsTheError) {
  // The fault is on the session, not on the key check. provideSolutionId therefore still returns
  // true, and the refusal shows only when the refresh ends.
  backend->failOn(gatewayPath(backend->apiKey()), LoopbackAnswer::withStatus(403));
  std::vector<std::string> validity;
  // With prior notifications each change calls back twice. The getter is read inside the callback:
  // the first call still sees the old value and the second the new one, so one change gives
  // "before valid" and "after invalid". The observation is held in a local so that it lasts
  // through the refresh.
  auto observation = platform::PropertyObservation::observe(
      api.get(), HXCRAPI::kApiKeyValidProperty,
      [&](const platform::PropertyChange& change) {
        validity.push_back(std::string(change.isPrior ? "before " : "after ") +
                           (api->apiKeyValid() ? "valid" : "invalid"));
      },
      /*prior=*/true);
  ASSERT_TRUE(Corvella::provideSolutionId(backend->apiKey()));
  std::vector<std::string> heard;
  Corvella::fetchAuthenticationDetails(
      [&](std::shared_ptr<HXAuthDetails> details, std::optional<HXError> error) {
        // Joins both arguments into one entry, so null details with error code 101500 read "none
        // 101500". A single entry in the list also shows that the callback ran once.
        heard.push_back(std::string(details ? "details" : "none") + " " +
                        (error ? std::to_string(error->code) : std::string("no error")));
      });
  EXPECT_TRUE(heard.empty()) << "set after the key, heard at the end of its refresh";
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(postedCount(kCorvellaAPIKeyInvalidNotification), 1);
  EXPECT_EQ(heard, std::vector<std::string>{"none 101500"});
  EXPECT_FALSE(Corvella::isAPIKeyValid());
  EXPECT_EQ(validity, (std::vector<std::string>{"before valid", "after invalid"}));
  // No authorisation is required, so content is still reloaded.
  EXPECT_EQ(postedCount(HXRequestResetMapNotification), 1);
}

class CorvellaAuthRequiredTest : public CorvellaTest {
 protected:
  // Static, because it is called to build the argument of the base class's constructor, before
  // this object's own part exists.
  static SampleVenueBackend::Options authRequired() {
    SampleVenueBackend::Options options;
    options.authRequired = true;
    return options;
  }
  CorvellaAuthRequiredTest() : CorvellaTest(authRequired()) {}
};

TEST_F(CorvellaAuthRequiredTest, WithoutAnAccessTokenTheDelegateHears104000AndTheFirstTokenReloadsOnce) {
  provideSampleKey();
  EXPECT_EQ(delegate->codes(), std::vector<std::int64_t>{HXErrorCode::NotAuthorised});
  // While authorisation is missing, the end of the refresh reloads nothing: no map reset and no
  // solution.
  EXPECT_EQ(postedCount(HXRequestResetMapNotification), 0);
  EXPECT_FALSE(Corvella::currentSolution());

  Corvella::setAccessToken("token-1");
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(Corvella::accessToken(), "token-1");
  EXPECT_EQ(postedCount(HXRequestResetMapNotification), 1);
  EXPECT_TRUE(Corvella::currentSolution());
  // A later token replaces the first but starts no second reload, so the count stays at 1.
  Corvella::setAccessToken("token-2");
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(postedCount(HXRequestResetMapNotification), 1);
}

TEST_F(CorvellaTest, TheTileCacheStrategyAndFloorTileSizeFollowTheDataSetScopeAndTileData) {
  struct Case {
    std::string key;
    HXTileCacheStrategy before;
    std::optional<HXCachingScope> existingScope;  // none: a new data set
    bool tileData;
    HXTileCacheStrategy after;
    int tileSize;
  };
  // The outcome follows from two things: full scope and tile data together give the tile package
  // and 256, anything else online and 512. A new data set gets full scope when tile data exists
  // and basic otherwise. So "new-with-tiles" switches to the package, while "online-full-no-tiles"
  // and "basic-with-tiles" each lack one half. The strategy set before has no influence.
  const std::vector<Case> cases = {
      {"package-full", HXTileCacheStrategy_TilePackage, HXCachingScopeFull, true,
       HXTileCacheStrategy_TilePackage, 256},
      {"new-no-tiles", HXTileCacheStrategy_Online, std::nullopt, false, HXTileCacheStrategy_Online, 512},
      {"new-with-tiles", HXTileCacheStrategy_Online, std::nullopt, true, HXTileCacheStrategy_TilePackage,
       256},
      {"package-new-no-tiles", HXTileCacheStrategy_TilePackage, std::nullopt, false,
       HXTileCacheStrategy_Online, 512},
      {"online-full-no-tiles", HXTileCacheStrategy_Online, HXCachingScopeFull, false,
       HXTileCacheStrategy_Online, 512},
      // An existing data set keeps its scope, so tile data alone does not switch.
      {"basic-with-tiles", HXTileCacheStrategy_Online, HXCachingScopeBasic, true, HXTileCacheStrategy_Online,
       512},
  };
  // The process's first key runs the clean-up after an SDK update, which drops stored
  // timestamps: let it run before the cases store theirs.
  ASSERT_TRUE(Corvella::provideSolutionId("first-key-of-the-process"));
  ASSERT_TRUE(platform.settle());
  auto tileCache = HXTileCache::defaultTileCache();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto manager = Corvella::dataSetCacheManager();
    // Without a scope the data set is left for provideSolutionId to create.
    if (c.existingScope) {
      auto dataSet = manager->addDataSet(c.key);
      ASSERT_TRUE(dataSet);
      manager->setCachingScope(*c.existingScope, dataSet->cacheItem());
    }
    // Stored before the key is given, because the scope and strategy are decided while the key is
    // being taken.
    if (c.tileData)
      platform::UserDefaults::standard().set("cr-tileDataTimestamp-" + c.key, platform::clock().wallNow());
    tileCache->setStrategy(c.before);
    ASSERT_TRUE(Corvella::provideSolutionId(c.key));
    // Checked before the main loop runs: strategy, tile size and base path are already in place
    // when provideSolutionId returns.
    EXPECT_EQ(tileCache->strategy(), c.after);
    EXPECT_EQ(HXFloorTileSize::tileSize(), c.tileSize);
    EXPECT_EQ(tileCache->basePath(), manager->pathForCachingDataSetId(c.key));
    const auto dataSet = manager->dataSetForCurrentCorvellaAPIKey();
    ASSERT_TRUE(dataSet);
    EXPECT_EQ(dataSet->cacheItem()->cachingScope(),
              c.existingScope.value_or(c.tileData ? HXCachingScopeFull : HXCachingScopeBasic));
    // Lets this key's session end before the next case changes the strategy.
    ASSERT_TRUE(platform.settle());
  }
  // The size follows later strategy changes of the tile cache.
  tileCache->setStrategy(HXTileCacheStrategy_TilePackage);
  EXPECT_EQ(HXFloorTileSize::tileSize(), 256);
  tileCache->setStrategy(HXTileCacheStrategy_Online);
  EXPECT_EQ(HXFloorTileSize::tileSize(), 512);
}

TEST_F(CorvellaTest, AKeyWithoutContentOfflineIsLoggedAndReportedWithWhatIsMissing) {
  struct Case {
    const char* name;
    std::filesystem::path resources;
    const char* missing;
  };
  const auto root = environment.root().path();
  // Names "bundled-key" as the owner of the resources in "app"; the folder "missing" is never
  // created.
  environment.root().write("app/res/cr_sync_solutionid.json", R"({"solutionId":"bundled-key"})");
  const std::vector<Case> cases = {
      {"no resources folder", root / "missing", "does not exist"},
      {"another key's content", root / "app", "hold the content of another key (bundled-key)"},
  };
  Corvella::setOfflineMode(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Paths paths = environment.paths();
    paths.appResourcesDirectory = c.resources;
    platform::setPaths(paths);
    HXOfflineBundleHelper::resetForTesting();
    // "no resources folder" gives "unknown-key-1" and the other case "unknown-key-2". The keys
    // must differ, since giving the current key again does nothing and the second case would log
    // nothing new.
    const std::string key = std::string("unknown-key-") + (c.name[0] == 'n' ? "1" : "2");
    // The delegate is shared by both cases, so growth is what counts, not a list that is merely
    // not empty.
    const std::size_t errorsBefore = delegate->codes().size();
    ASSERT_TRUE(Corvella::provideSolutionId(key));
    ASSERT_TRUE(platform.settle());
    EXPECT_FALSE(Corvella::currentSolution());
    EXPECT_TRUE(platform.logContains("No solution for the API key " + key + " offline: ")) << key;
    EXPECT_TRUE(platform.logContains(c.missing));
    EXPECT_GT(delegate->codes().size(), errorsBefore) << "the delegate hears of it too";
  }
  Corvella::setOfflineMode(false);
  platform::setPaths(environment.paths());
}

TEST_F(CorvellaTest, UserRolesAreTakenOnlyWhileReachableAndOnlineAndKeptWhileTheNetworkIsUnknown) {
  const auto role = std::make_shared<HXUserRole>("r1", "Staff");
  const auto other = std::make_shared<HXUserRole>("r2", "Visitor");
  // The monitoring started by the fixture tells its first state asynchronously.
  ASSERT_TRUE(platform.settle());
  // With an unknown state the roles would be held back, as at the end of this test, and the first
  // check would fail.
  ASSERT_NE(HXNetworkReachabilityManager::sharedManager()->networkReachabilityStatus(),
            HXNetworkReachabilityStatusUnknown);
  Corvella::setUserRoles(Corvella::UserRoles{role});
  EXPECT_EQ(Corvella::userRoles(), Corvella::UserRoles{role});

  // No flags means unreachable. The manager hears of the change through the main loop, hence the
  // settle before the roles are set.
  reachability->change(0);
  ASSERT_TRUE(platform.settle());
  Corvella::setUserRoles(Corvella::UserRoles{other});
  EXPECT_EQ(Corvella::userRoles(), Corvella::UserRoles{role}) << "ignored while unreachable";
  EXPECT_TRUE(platform.logContains("Device is offline: unable to change userRoles."));

  // The network is back before offline mode is switched on, so offline mode is the only reason
  // left to ignore the roles. That the first role is still there afterwards also shows that the
  // roles refused while unreachable were dropped, not kept for later.
  reachability->change(platform::reach_flags::Reachable);
  ASSERT_TRUE(platform.settle());
  Corvella::setOfflineMode(true);
  Corvella::setUserRoles(Corvella::UserRoles{other});
  EXPECT_EQ(Corvella::userRoles(), Corvella::UserRoles{role}) << "ignored in offline mode";
  Corvella::setOfflineMode(false);

  // The network's state not known yet: the roles wait for it.
  ASSERT_NO_FATAL_FAILURE(restartMonitoringWithTheNetworksStateUnknown());
  Corvella::setUserRoles(Corvella::UserRoles{other});
  // Held back, not dropped: the old role stays until the network's state is known, and then the
  // new one is taken without a second call.
  EXPECT_EQ(Corvella::userRoles(), Corvella::UserRoles{role});
  reachability->change(platform::reach_flags::Reachable);
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(Corvella::userRoles(), Corvella::UserRoles{other});
}

TEST_F(CorvellaTest, RolesGivenAtLaunchBeforeTheNetworksStateIsKnownSurviveRegistrationAndReload) {
  const auto staff = std::make_shared<HXUserRole>("4f6e2c1a9b8d4e7f", "Staff");
  // A fatal assertion inside the helper only leaves the helper; the macro makes it end this test
  // as well.
  ASSERT_NO_FATAL_FAILURE(restartMonitoringWithTheNetworksStateUnknown());

  // As an application starts: the key, its roles, its sources; the session's answer then
  // reloads the content, registering the sources again.
  ASSERT_TRUE(Corvella::provideSolutionId(backend->apiKey()));
  Corvella::setUserRoles(Corvella::UserRoles{staff});
  Corvella::registerLocationSources({HXCorvellaLocationSource::create()});
  // The reload has to finish while the network's state is still unknown, so that the waiting roles
  // must outlast the sources being registered again.
  ASSERT_TRUE(platform.runMainUntil([&] { return postedCount(HXRequestResetMapNotification) == 1; }));
  ASSERT_TRUE(platform.settle());

  reachability->change(platform::reach_flags::Reachable);
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(Corvella::userRoles(), Corvella::UserRoles{staff});
  ASSERT_TRUE(Corvella::defaultLocationSource());
  // Read from the source as well as the entry class, because the reload may have replaced the
  // source registered above and the roles must reach the one now in place.
  EXPECT_EQ(Corvella::defaultLocationSource()->userRoles(), Corvella::UserRoles{staff});
}

TEST_F(CorvellaTest, OfflineModeIsKeptAndOnlyAChangeCounts) {
  EXPECT_FALSE(Corvella::getOfflineMode());
  Corvella::setOfflineMode(true);
  EXPECT_TRUE(Corvella::getOfflineMode());
  // The setting is stored under "cr-offline", the key that the clean-up after an SDK update
  // removes.
  EXPECT_EQ(platform::UserDefaults::standard().boolean("cr-offline"), true);
  EXPECT_TRUE(HXServices::currentOfflineMode()) << "the other parts read it through the services";
  Corvella::setOfflineMode(true);
  EXPECT_TRUE(Corvella::getOfflineMode());
  Corvella::setOfflineMode(false);
  EXPECT_EQ(platform::UserDefaults::standard().boolean("cr-offline"), false);
}

constexpr char kCleanUpChildVariable[] = "CORVELLA_TEST_CLEANUP_CHILD";

// A child process is needed because an earlier test in this one may already have taken a key and
// used up the single clean-up.
TEST_F(CorvellaTest, TheCleanUpAfterAnSdkUpdateRunsOncePerProcess) {
  EXPECT_EQ(runTestInChildProcess("CorvellaCleanUpChild.RunsOnce", {{kCleanUpChildVariable, "1"}}), 0);
}

// In a new process, so that the SDK version is worked out and the clean-up runs afresh.
TEST(CorvellaCleanUpChild, RunsOnce) {
  // In an ordinary run of the whole suite the variable is absent and the test skips itself.
  if (!std::getenv(kCleanUpChildVariable))
    GTEST_SKIP() << "runs only as the child of TheCleanUpAfterAnSdkUpdateRunsOncePerProcess";
  // This test does not use the fixture, so it sets up platform, environment and backend address
  // itself, before the first key.
  TestPlatform platform;
  TestEnvironment environment;
  // No backend: every request is refused at once.
  HXCRAPI::sharedInstance()->setCurrentBaseUrl("http://127.0.0.1:9/");
  HXCRAPI::sharedInstance()->setUseFixedBackendUrl(true);
  auto& defaults = platform::UserDefaults::standard();
  // An earlier SDK version left these.
  defaults.set("CR_VERSION", "0.0.1");
  defaults.set("cr-offline", true);
  defaults.set("cr-knownbackends", std::vector<std::string>{"https://api.example"});
  defaults.set("cr-language", "da");
  // The version is reset after the old values are stored, so that it is worked out against the
  // stored "0.0.1" and an update is seen.
  resetSDKVersionForTesting();

  ASSERT_TRUE(Corvella::provideSolutionId("first-key"));
  // The clean-up is done by the time the first key is taken. It removes the offline setting and
  // the known backends but leaves the language.
  EXPECT_FALSE(defaults.contains("cr-offline"));
  EXPECT_FALSE(defaults.contains("cr-knownbackends"));
  EXPECT_EQ(defaults.string("cr-language"), "da");

  // Both removed values are put back, so a second clean-up would be noticed. The second key has to
  // be a different one, as a repeated key does nothing.
  defaults.set("cr-offline", true);
  defaults.set("cr-knownbackends", std::vector<std::string>{"https://api.example"});
  ASSERT_TRUE(Corvella::provideSolutionId("second-key"));
  EXPECT_TRUE(Corvella::getOfflineMode()) << "the clean-up ran only once";
  EXPECT_TRUE(defaults.contains("cr-knownbackends"));
  EXPECT_TRUE(platform.settle());
  // Pending work is finished and the services dropped while the local platform and environment
  // still exist; both are destroyed when the test returns.
  HXServices::reset();
}

}  // namespace
}  // namespace corvella::testing
