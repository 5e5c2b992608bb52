// Two regional backend hosts of one service (two names of the sample venue's loopback
// backend), with the SDK's own key generator, which stores the files of both hosts under
// one name: a synchronisation, a switch to the other host, a second synchronisation that
// gets unchanged answers and one failure, and a restart in offline mode that still finds
// every file of the data set.
#include <gtest/gtest.h>

#include "Private/data/caches/HXFileCache.h"
#include "Private/data/caches/HXFileCacheKeyGenerator.h"
#include "Private/data/datasets/HXDataSetCacheManager.h"
#include "Private/testing/HXTestHooks.h"
#include "Public/data/providers/HXVenueProvider.h"
#include "platform/net/url.h"
#include "tests/data/entry/corvella_fixture.h"

namespace corvella::testing {
namespace {

using Result = std::optional<HXError>;

class CorvellaBackendSwitchTest : public CorvellaTest {
 protected:
  void SetUp() override {
    CorvellaTest::SetUp();
    const std::string port = std::to_string(*platform::Url::parse(backend->baseUrl())->port());
    // Names below "localhost" reach the loopback interface; "api…" names of the service's
    // domain are its regional backends.
    europe = "http://api-eu.localhost:" + port + "/";
    america = "http://api-us.localhost:" + port + "/";
    installServices([&](HXServices& services) {
      services.backend.endpoints.productionApiUrl = "http://api.localhost:" + port + "/";
      services.backend.endpoints.serviceDomain = "localhost";
    });
    HXFileCache::setCacheKeyGenerator(std::make_shared<HXFileCacheUrlSanitizingKeyGenerator>());
    useBackend(europe);
  }

  void useBackend(const std::string& base) {
    api->setUseFixedBackendUrl(false);
    api->setCurrentBaseUrl(base);
    api->setUseFixedBackendUrl(true);
  }
  Result synchronize() {
    std::optional<Result> result;
    Corvella::synchronizeContent([&](Result error) { result = error; });
    EXPECT_TRUE(platform.runMainUntil([&] { return result.has_value(); }, std::chrono::seconds(90)));
    EXPECT_TRUE(platform.settle());
    return result.value_or(HXSDKError(HXErrorCode::InvalidParameter));
  }
  // The data set's files of the sync file and of every endpoint, as URLs of `base`.
  std::vector<std::string> dataSetUrls(const std::string& base) const {
    std::vector<std::string> urls;
    auto endpoints = SampleVenueBackend::dataSetEndpoints();
    endpoints.push_back("dataset");
    for (const auto& endpoint : endpoints)
      urls.push_back(base + backend->syncUrl(endpoint, "en").substr(backend->baseUrl().size()));
    return urls;
  }
  std::vector<std::string> missingFiles(const std::string& base) const {
    std::vector<std::string> missing;
    const auto manager = Corvella::dataSetCacheManager();
    for (const auto& url : dataSetUrls(base))
      if (!manager->pathForCachedUrl(url, backend->apiKey())) missing.push_back(url);
    return missing;
  }

  std::string europe, america;
};

TEST_F(CorvellaBackendSwitchTest, ASynchronisationAfterABackendSwitchKeepsEveryFileItStored) {
  provideSampleKey();
  const Result first = synchronize();
  ASSERT_FALSE(first) << first->description();
  EXPECT_EQ(missingFiles(europe), std::vector<std::string>{});

  useBackend(america);
  backend->failOn("/sync/venues", LoopbackAnswer::withStatus(500));
  const Result second = synchronize();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->code, HXErrorCode::DataLoadingFailed);
  EXPECT_GE(backend->answerCount("/sync/buildings", 304), 1u) << "the second run was asked conditionally";
  EXPECT_EQ(missingFiles(america), std::vector<std::string>{})
      << "the failed file is the one of the first run";

  // A later start without a network finds everything.
  const std::size_t requests = backend->server().requestCount();
  resetCorvellaForTesting();
  Corvella::setOfflineMode(true);
  provideSampleKey();
  EXPECT_EQ(missingFiles(america), std::vector<std::string>{});
  EXPECT_TRUE(Corvella::checkOfflineDataAvailability());
  std::shared_ptr<HXVenueCollection> collection;
  HXVenueProvider().getVenuesWithCompletion(
      [&](std::shared_ptr<HXVenueCollection> c, std::optional<HXError>) { collection = c; });
  ASSERT_TRUE(platform.runMainUntil([&] { return collection != nullptr; }));
  EXPECT_FALSE(collection->venues().empty());
  EXPECT_EQ(backend->server().requestCount(), requests);
}

}  // namespace
}  // namespace corvella::testing
