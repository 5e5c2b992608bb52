// The location service against the sample venue's loopback backend: a search made before
// the default source has loaded starts its synchronisation and is answered once the list
// is in (or the synchronisation failed), and the solution's categories become the core's
// groups, with at most three attempts and no regard for an answer to an old API key.
#include <gtest/gtest.h>

#include "Private/data/locations/HXLocationServiceHooks.h"
#include "Private/data/locations/HXLocationSourceIndex.h"
#include "Public/data/locations/HXCorvellaLocationSource.h"
#include "Public/data/locations/HXLocationService.h"
#include "tests/data/locations/location_service_fixture.h"
#include "tests/data/providers/provider_test_fixture.h"
#include "tests/support/sample_venue_backend.h"

namespace corvella::testing {
namespace {

// Runs a real service and the default source against a loopback backend. A test sets its faults,
// gate or key first, then calls makeService, registers a source, starts a search and runs the main
// loop until the answer is in. The service is not made in SetUp because its category request goes
// out on creation, too early for a test to arrange anything.
class LocationServiceWithBackend : public ProviderTest {
 protected:
  void SetUp() override {
    ProviderTest::SetUp();
    HXLocationSourceIndex::clearAll();
    api->setCurrentBaseUrl(backend.baseUrl());
    state->apiKey = backend.apiKey();
    installServices([](HXServices& services) {
      services.entryClass.language = [] { return std::optional<std::string>("en"); };
      services.liveData.invalidateSubscriptionState = [] {};
      services.liveData.updateSubscriptions = [] {};
    });
  }
  void TearDown() override {
    // Lets the blocks already on the core queue finish before the base fixture is torn down and
    // the index is cleared under them.
    HXLocationService::crcommonLocationServiceQueue()->syncBarrier([] {});
    ProviderTest::TearDown();
    HXLocationSourceIndex::clearAll();
  }
  // A service of the test's own behind the location hooks; its category fetch starts now.
  void makeService() {
    service = HXLocationService::create();
    // The hooks are installed again for each new service, so a test that calls makeService twice
    // does not leave them pointing at the first one.
    installServices([this](HXServices& services) { services.locations = HXLocationServiceHooks(service); });
  }
  // The callback shares ownership of the answer, so it may arrive after this returns. The caller
  // has to run the main loop until done() is true.
  std::shared_ptr<SearchAnswer> startSearch(const std::string& text) {
    auto query = std::make_shared<HXQuery>();
    query->setQuery(text);
    auto answer = std::make_shared<SearchAnswer>();
    service->getLocationsUsingQuery(query, nullptr,
                                    [answer](auto locations, auto error) { answer->set(locations, error); });
    return answer;
  }
  // Counts over the backend's whole life, so a test that makes several services compares with a
  // count taken beforehand.
  std::size_t categoryRequests() const { return backend.requestCount("/sync/categories"); }

  SampleVenueBackend backend;
  std::shared_ptr<HXLocationService> service;
};

TEST_F(LocationServiceWithBackend, ASearchBeforeTheDefaultSourceLoadedStartsItsSynchronisationAndWaitsForIt) {
  makeService();
  auto source = HXCorvellaLocationSource::create();
  service->registerLocationSources({source});
  // Registration alone does not load the default source; the search below does.
  ASSERT_EQ(source->status(), HXLocationSourceStatusNotInitialised);

  auto answer = startSearch("Parking P1");
  // Checked before the main loop runs, so the synchronisation has to be under way when startSearch
  // returns.
  EXPECT_EQ(source->status(), HXLocationSourceStatusSynchronising);
  ASSERT_TRUE(platform.runMainUntil([&] { return answer->done(); }));
  ASSERT_FALSE(answer->locations().empty());
  EXPECT_EQ(answer->locations().front()->name(), "Parking P1");
  EXPECT_EQ(source->status(), HXLocationSourceStatusReady);
  EXPECT_EQ(service->locationSourceStatus(), HXLocationSourceStatusAvailable);
  // One request and one callback: the waiting search neither starts a second synchronisation nor
  // is answered twice.
  EXPECT_EQ(backend.requestCount("/sync/locations"), 1u);
  EXPECT_EQ(answer->calls(), 1);
}

TEST_F(LocationServiceWithBackend, ASearchIsAnsweredAfterAFailedSynchronisation) {
  backend.failOn("/sync/locations", LoopbackAnswer::withStatus(500, "down"));
  makeService();
  auto source = HXCorvellaLocationSource::create();
  service->registerLocationSources({source});
  auto answer = startSearch("Parking P1");
  ASSERT_TRUE(platform.runMainUntil([&] { return answer->done(); }));
  // The failure reaches the caller as an empty list without an error. Only the source's status,
  // the service's status and the log tell it apart from a search without matches.
  EXPECT_TRUE(answer->locations().empty());
  EXPECT_FALSE(answer->error());
  EXPECT_EQ(source->status(), HXLocationSourceStatusFailed);
  EXPECT_EQ(service->locationSourceStatus(), HXLocationSourceStatusFailed);
  EXPECT_TRUE(platform.logContains("The location list could not be synchronised: com.corvella.sdk 100110"))
      << "the developer learns why the search found nothing";
}

TEST_F(LocationServiceWithBackend, CategoriesBecomeGroupsTheSearchFindsByName) {
  makeService();
  auto source = HXCorvellaLocationSource::create();
  service->registerLocationSources({source});
  auto loaded = startSearch("Parking P1");
  ASSERT_TRUE(platform.runMainUntil([&] { return loaded->done(); }));
  // The first search waits for the location list, not for the categories, so their answer is given
  // time to arrive before the search by category name.
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(categoryRequests(), 1u);
  // "Facilities" is a category name, and no location's name.
  auto byCategory = startSearch("facilities");
  ASSERT_TRUE(platform.runMainUntil([&] { return byCategory->done(); }));
  EXPECT_FALSE(byCategory->locations().empty());
}

TEST_F(LocationServiceWithBackend, AFailedCategoryFetchIsTriedThreeTimesInAll) {
  backend.failOn("/sync/categories", LoopbackAnswer::withStatus(500, "down"));
  makeService();
  for (std::size_t attempt = 1; attempt <= 4; ++attempt) {
    ASSERT_TRUE(platform.settle());
    // Passes 1, 2 and 3 see 1, 2 and 3 requests. Pass 4 comes after one more delay and still sees
    // min(4, 3) = 3, so no fourth attempt was made.
    EXPECT_EQ(categoryRequests(), std::min<std::size_t>(attempt, 3)) << attempt;
    platform.advance(HXLocationService::kCategoryRetryDelay);
  }
  // Re-initialisation starts three attempts again.
  service->reinitWithNewSolutionId();
  HXLocationService::crcommonLocationServiceQueue()->syncBarrier([] {});
  ASSERT_TRUE(platform.settle());
  // Three old attempts plus the first of the new series. The clock is not advanced after the
  // re-initialisation, so no retry is due yet.
  EXPECT_EQ(categoryRequests(), 4u);
}

TEST_F(LocationServiceWithBackend, CategoriesAreAskedForOnlyOnceThereIsAKey) {
  state->apiKey.clear();
  makeService();
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(categoryRequests(), 0u);
  EXPECT_FALSE(platform.logContains("getCategoriesAsync")) << "no error line for a question not asked";
  state->apiKey = backend.apiKey();
  service->reinitWithNewSolutionId();
  HXLocationService::crcommonLocationServiceQueue()->syncBarrier([] {});
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(categoryRequests(), 1u);
}

TEST_F(LocationServiceWithBackend, ACategoryAnswerForAnOldAPIKeyIsIgnored) {
  // Both outcomes matter: a good answer could bring in groups, and a failing one could start a
  // retry.
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing answer" : "good answer");
    backend.clearFaults();
    if (fails) backend.failOn("/sync/categories", LoopbackAnswer::withStatus(500, "down"));
    auto gate = std::make_shared<LoopbackGate>();
    backend.holdOn("/sync/categories", gate);
    state->apiKey = backend.apiKey();
    const std::size_t before = categoryRequests();
    makeService();
    // Proves the request left under the old key before the key changes; the gate holds its answer
    // back until after the change.
    ASSERT_TRUE(backend.waitForRequests("/sync/categories", before + 1));
    state->apiKey = "another-key";
    gate->open();
    ASSERT_TRUE(platform.settle());
    // Twice the retry delay, so a wrongly scheduled retry would have shown up in the count.
    platform.advance(HXLocationService::kCategoryRetryDelay * 2);
    ASSERT_TRUE(platform.settle());
    EXPECT_EQ(categoryRequests(), before + 1) << "no retry";
    // No groups came: a search by a category's name finds nothing.
    state->apiKey = backend.apiKey();
    auto source = HXCorvellaLocationSource::create();
    service->registerLocationSources({source});
    auto byCategory = startSearch("facilities");
    ASSERT_TRUE(platform.runMainUntil([&] { return byCategory->done(); }));
    EXPECT_TRUE(byCategory->locations().empty());
    // Finishes this pass's work, so that a late request is not counted in the next pass.
    ASSERT_TRUE(platform.settle());
  }
}

}  // namespace
}  // namespace corvella::testing
