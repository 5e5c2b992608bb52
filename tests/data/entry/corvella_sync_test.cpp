// The entry class's content synchronisation against the sample venue's loopback backend:
// every part succeeding, app data failing alone (and its notification), the network lost
// with no offline content, the refusals with no key or in offline mode, the offline-data
// checks and the data set of the offline content in the application's resources.
#include <gtest/gtest.h>

#include "Private/data/datasets/HXDataSetCacheManager.h"
#include "Private/testing/HXTestHooks.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/notification_center.h"
#include "tests/data/entry/corvella_fixture.h"
#include "tests/data/providers/sync_error_list.h"
#include "tests/support/sample_venue_files.h"

namespace corvella::testing {
namespace {

using Result = std::optional<HXError>;

class CorvellaSyncTest : public CorvellaTest {
 protected:
  std::vector<Result> synchronize() {
    Answers<Result> answers;
    Corvella::synchronizeContent(answers.callback());
    // A whole synchronisation: longer than the usual wait on a busy or sanitised build.
    EXPECT_TRUE(platform.runMainUntil([&] { return !answers.values.empty(); }, std::chrono::seconds(90)));
    EXPECT_TRUE(platform.settle());
    EXPECT_FALSE(answers.offMain);
    return answers.values;
  }
};

TEST_F(CorvellaSyncTest, EveryPartSucceedingCompletesOnceWithNoErrorAndTheContentIsThenAvailableOffline) {
  provideSampleKey();
  EXPECT_FALSE(Corvella::isOfflineDataAvailable());
  const auto results = synchronize();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0]) << results[0]->description();
  EXPECT_EQ(Corvella::defaultLocationSource()->status(), HXLocationSourceStatusReady);
  EXPECT_FALSE(Corvella::defaultLocationSource()->getLocations().empty());
  EXPECT_TRUE(Corvella::checkOfflineDataAvailability());
  EXPECT_TRUE(Corvella::isOfflineDataAvailable());

  // A new key forgets the flag; the async check finds it again for the same key.
  ASSERT_TRUE(Corvella::provideSolutionId("another-key"));
  EXPECT_FALSE(Corvella::isOfflineDataAvailable());
  ASSERT_TRUE(platform.settle());
  ASSERT_TRUE(Corvella::provideSolutionId(backend->apiKey()));
  ASSERT_TRUE(platform.settle());
  int checked = 0;
  Corvella::checkOfflineDataAvailabilityAsync([&] { ++checked; });
  if (Corvella::isOfflineDataAvailable()) {
    EXPECT_EQ(checked, 1) << "the flag was true: called before the call returned";
  } else {
    ASSERT_TRUE(platform.settle());
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(Corvella::isOfflineDataAvailable());
  }
}

TEST_F(CorvellaSyncTest, AppDataFailingAloneGives101610ListingOnlyItsErrorAndTheNotificationCarriesIt) {
  // The data set stores the answer as it comes; only the app-data provider reads it.
  backend->changeContent(backend->syncUrl("appconfig", "en"), "{not json", backend->contentTime());
  provideSampleKey();

  std::vector<std::string> heard;
  auto observer = platform::NotificationCenter::defaultCenter().addObserver(
      kHXAppDataUpdateNotification, [&](const platform::Notification& n) {
        EXPECT_TRUE(platform::isMainThread());
        const auto* error = n.get<HXError>(kHXNotificationAppDataErrorKey);
        heard.push_back(std::string(n.hasNull(kHXNotificationAppDataValueKey) ? "null" : "app data") + " " +
                        (error ? std::to_string(error->code) : "no error"));
      });
  const auto results = synchronize();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], "null " + std::to_string(HXErrorCode::AppDataNotLoaded));
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0]);
  EXPECT_EQ(results[0]->code, HXErrorCode::DataLoadingFailed);
  EXPECT_EQ(underlyingCodes(*results[0]), std::vector<std::int64_t>{HXErrorCode::AppDataNotLoaded});
}

TEST_F(CorvellaSyncTest, TheNetworkLostWithNoOfflineContentEndsWith101600AndItsInfo) {
  provideSampleKey();
  reachability->change(0);
  ASSERT_TRUE(platform.settle());
  const auto results = synchronize();
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0]);
  EXPECT_EQ(results[0]->code, HXErrorCode::DataLoadingFailed);
  const auto codes = underlyingCodes(*results[0]);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), HXErrorCode::SynchronisationCancelled);
  EXPECT_EQ(
      lastUnderlyingInfo(*results[0]),
      "Synchronization was cancelled because of connectivity loss, and no offline content was available.");
}

TEST_F(CorvellaSyncTest, WithNoKeyTheAnswerSaysSoAndInOfflineModeItIs101620OnTheMainThread) {
  Answers<Result> answers;
  Corvella::synchronizeContent(answers.callback());
  EXPECT_TRUE(answers.values.empty()) << "answered after the call returned";
  provideSampleKey();
  Corvella::setOfflineMode(true);
  Corvella::fetchDataForOfflineUse(answers.callback());
  Corvella::synchronizeContent({});  // no completion: nothing to call, nothing breaks
  EXPECT_EQ(answers.values.size(), 1u);
  ASSERT_TRUE(platform.settle());
  EXPECT_FALSE(answers.offMain);
  ASSERT_EQ(answers.values.size(), 2u);
  ASSERT_TRUE(answers.values[0] && answers.values[1]);
  EXPECT_EQ(answers.values[0]->code, HXErrorCode::InvalidParameter)
      << "no key, rather than 'refused offline'";
  EXPECT_NE(std::get<std::string>(answers.values[0]->userInfo.at("msg")).find("no API key"),
            std::string::npos);
  EXPECT_EQ(answers.values[1]->code, HXErrorCode::SynchronisationRefusedOffline);
}

TEST_F(CorvellaSyncTest, TheOfflineContentInTheResourcesIsADataSetAndCountsAsAvailableForItsKey) {
  // The sample venue stands in for the application's resources.
  platform::Paths paths = environment.paths();
  paths.appResourcesDirectory = sampleVenueFolder();
  platform::setPaths(paths);
  HXOfflineBundleHelper::resetForTesting();
  resetCorvellaForTesting();

  const auto manager = Corvella::dataSetCacheManager();
  const auto bundled = manager->dataSetWithId(backend->apiKey());
  ASSERT_TRUE(bundled);
  EXPECT_EQ(bundled->cachingStrategy(), HXCachingStrategyEvictable);
  EXPECT_EQ(bundled->cacheItem()->cachingScope(), HXCachingScopeBasic) << "the sample ships no floor tiles";
  ASSERT_TRUE(Corvella::provideSolutionId(backend->apiKey()));
  EXPECT_TRUE(Corvella::checkOfflineDataAvailability());
  ASSERT_TRUE(Corvella::provideSolutionId("another-key"));
  EXPECT_FALSE(Corvella::checkOfflineDataAvailability());
  ASSERT_TRUE(platform.settle());
  platform::setPaths(environment.paths());
  HXOfflineBundleHelper::resetForTesting();
}

}  // namespace
}  // namespace corvella::testing
