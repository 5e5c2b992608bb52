// The route-network service against the sample venue's loopback backend, with real files
// in a temporary data set and resources: where each answer comes from, that every request
// is answered exactly once, and that nothing that is not a route-network document is
// answered, kept in memory or stored over a good copy.
#include <gtest/gtest.h>

#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/routing/directions/HXRoutingServices.h"
#include "Private/routing/network/HXRouteNetworkService.h"
#include "platform/storage/paths.h"
#include "tests/routing/support/route_loading_fixture.h"

namespace corvella::testing {
namespace {

class RouteNetworkServiceTest : public RouteLoadingTest {
 protected:
  void SetUp() override {
    RouteLoadingTest::SetUp();
    document = *backend.content(graphUrl());
    networkCount = HXRouteNetworkData::initWithData(document)->networks().size();
    ASSERT_GT(networkCount, 0u);
  }
  std::string graphUrl(const std::string& language = "en") const {
    return backend.syncUrl("graph", language);
  }
  std::string networks(std::size_t count) const { return "networks " + std::to_string(count); }
  std::string sampleNetworks() const { return networks(networkCount); }
  std::filesystem::path storeAsSynchronised(const std::string& content) {
    return RouteLoadingTest::storeAsSynchronised(graphUrl(), content);
  }
  // Asks for the current solution's networks; the answer is recorded, with a mark when
  // it came off the main thread.
  bool request() {
    return HXRouteNetworkService::getRouteNetworkForCurrentSolutionWithCompletion(
        [this](std::shared_ptr<HXRouteNetworkData> data, std::optional<HXError> error) {
          std::string answer =
              data ? networks(data->networks().size()) : "error " + std::to_string(error->code);
          heard(data && error ? answer + " and an error" : answer);
        });
  }
  std::size_t downloads() const { return backend.requestCount("/sync/graph"); }

  std::string document;
  std::size_t networkCount = 0;
};

TEST_F(RouteNetworkServiceTest, AMemoryHitAnswersOnceAndTheRefreshOnlyReachesLaterRequests) {
  // Nothing stored: the download is the answer.
  EXPECT_TRUE(request());
  EXPECT_EQ(settled(), Answers{sampleNetworks()});
  EXPECT_EQ(downloads(), 1u);
  EXPECT_TRUE(HXRouteNetworkService::isCachedDataAvailableForSolutionId(backend.apiKey()));

  // From memory, then a conditional refresh that changes nothing.
  request();
  EXPECT_EQ(settled(), Answers{sampleNetworks()});
  EXPECT_EQ(downloads(), 2u);
  EXPECT_EQ(backend.answerCount("/sync/graph", 304), 1u);

  // A new document on the server: answered from memory once, the new one comes next time.
  backend.changeContent(graphUrl(), "[]", backend.contentTime() + std::chrono::hours(1));
  request();
  EXPECT_EQ(settled(), Answers{sampleNetworks()});
  request();
  EXPECT_EQ(settled(), Answers{networks(0)});
}

TEST_F(RouteNetworkServiceTest, EveryRequestIsAnsweredOnceFromWhereTheDocumentIs) {
  struct Case {
    const char* name;
    bool offline;
    // Where the document lies before the request.
    bool inDataSet, inResources;
    std::optional<LoopbackAnswer> fault;
    Answers heard;
    std::size_t downloads;
  };
  const Case cases[] = {
      {"offline, the resource only", true, false, true, std::nullopt, {"networks N"}, 0},
      {"offline, nothing anywhere", true, false, false, std::nullopt, {"error 101010"}, 0},
      {"offline, the data set's file", true, true, false, std::nullopt, {"networks N"}, 0},
      {"nothing stored, the server fails",
       false,
       false,
       false,
       LoopbackAnswer::withStatus(500),
       {"error 101400"},
       1},
      {"nothing stored, a redirect without a target",
       false,
       false,
       false,
       LoopbackAnswer::withStatus(303),
       {"error 101400"},
       1},
      {"nothing stored, the download is no JSON",
       false,
       false,
       false,
       LoopbackAnswer::ok("<html>"),
       {"error 101400"},
       1},
      {"nothing stored, the download is no list",
       false,
       false,
       false,
       LoopbackAnswer::ok(R"({"a":1})"),
       {"error 101400"},
       1},
      {"the resource, then the server fails",
       false,
       false,
       true,
       LoopbackAnswer::withStatus(500),
       {"networks N"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    installServices([](HXServices& services) { services.content.memoryCache = HXMemoryCache::create(); });
    std::filesystem::remove_all(HXDataSetPaths::dataSetCachesRootFolder());
    std::filesystem::remove_all(environment.paths().appResourcesDirectory / "res");
    HXOfflineBundleHelper::resetForTesting();
    backend.clearFaults();
    const auto downloadsBefore = downloads();
    state->offline = c.offline;
    if (c.inDataSet) storeAsSynchronised(document);
    if (c.inResources) storeInResources(backend.apiKey(), "cr_sync_graph.json", document);
    if (c.fault) backend.failOn("/sync/graph", *c.fault);

    EXPECT_TRUE(request());
    Answers expected;
    for (const auto& text : c.heard) expected.push_back(text == "networks N" ? sampleNetworks() : text);
    EXPECT_EQ(settled(), expected);
    EXPECT_EQ(downloads() - downloadsBefore, c.downloads);
    // Only a file of the data set counts as cached; a failed download leaves none.
    EXPECT_EQ(HXRouteNetworkService::isCachedDataAvailableForSolutionId(backend.apiKey()), c.inDataSet);
  }
}

TEST_F(RouteNetworkServiceTest, TheResourceServesOnlyTheSolutionItBelongsTo) {
  state->offline = true;
  storeInResources("another-solution", "cr_sync_graph.json", document);
  request();
  EXPECT_EQ(settled(), Answers{"error 101010"});
}

TEST_F(RouteNetworkServiceTest, WhatIsNoDocumentIsNeverAnsweredNorKept) {
  // A stored file that is no document is skipped: the resource answers, or nothing does.
  storeAsSynchronised("not json");
  state->offline = true;
  request();
  EXPECT_EQ(settled(), Answers{"error 101010"});
  EXPECT_TRUE(platform.logContains("no route network document"));
  storeInResources(backend.apiKey(), "cr_sync_graph.json", document);
  request();
  EXPECT_EQ(settled(), Answers{sampleNetworks()});

  // A download that is no document after a cached answer: no second answer, the copy in
  // memory and the stored file stay.
  const auto good = storeAsSynchronised(document);
  state->offline = false;
  backend.failOn(
      "/sync/graph",
      LoopbackAnswer::ok("<html>broken</html>").header("Last-Modified", "Wed, 01 Jan 2098 00:00:00 GMT"));
  request();
  EXPECT_EQ(settled(), Answers{sampleNetworks()});
  EXPECT_EQ(backend.answerCount("/sync/graph", 200), 1u);
  EXPECT_EQ(platform::fsx::readFile(good), document);
  request();
  EXPECT_EQ(settled(), Answers{sampleNetworks()});
}

TEST_F(RouteNetworkServiceTest, A304WithNothingAnsweredIsAnsweredFromTheFileAsItIsThen) {
  // The stored file is no document, so nothing is answered, and its date makes the server
  // answer 304. While that answer is held, a synchronisation puts the good file in place.
  storeAsSynchronised("[");
  auto gate = std::make_shared<LoopbackGate>();
  backend.holdOn("/sync/graph", gate);
  request();
  ASSERT_TRUE(backend.waitForRequests("/sync/graph", 1));
  storeAsSynchronised(document);
  gate->open();
  EXPECT_EQ(settled(), Answers{sampleNetworks()});
  EXPECT_EQ(backend.answerCount("/sync/graph", 304), 1u);

  // With the file still no document, the 304 gives the download's error.
  memoryCache->removeObjectForKey(HXMemoryCache::cacheKeyForUrl(graphUrl()));
  backend.clearFaults();
  storeAsSynchronised("[");
  request();
  EXPECT_EQ(settled(), Answers{"error 101400"});
}

TEST_F(RouteNetworkServiceTest, RequestsForOneDocumentShareOneDownload) {
  auto gate = std::make_shared<LoopbackGate>();
  backend.holdOn("/sync/graph", gate);
  request();
  request();
  ASSERT_TRUE(backend.waitForRequests("/sync/graph", 1));
  // The second load has run once the queue has passed a marker queued after it.
  std::atomic<bool> passed{false};
  HXRouteNetworkService::sharedRouteNetworkServiceQueue()->async([&passed] { passed = true; });
  ASSERT_TRUE(platform.runMainUntil([&passed] { return passed.load(); }));
  gate->open();
  EXPECT_EQ(settled(), (Answers{sampleNetworks(), sampleNetworks()}));
  EXPECT_EQ(downloads(), 1u);
}

TEST_F(RouteNetworkServiceTest, AMissingArgumentIsAnsweredAtOnceOnTheCallersThread) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {{std::nullopt, "solutionId"},
                                                                      {"", "solutionId.length"}};
  for (const auto& [solutionId, condition] : cases) {
    std::optional<HXError> heard;
    bool called = false;
    EXPECT_FALSE(HXRouteNetworkService::getRouteNetworkForSolution(
        solutionId, [&](std::shared_ptr<HXRouteNetworkData> data, std::optional<HXError> error) {
          called = true;
          EXPECT_FALSE(data);
          heard = error;
        }));
    ASSERT_TRUE(called) << condition;
    ASSERT_TRUE(heard) << condition;
    EXPECT_EQ(heard->code, HXErrorCode::InvalidParameter);
    const auto message = heard->stringInfo("msg").value_or("");
    EXPECT_TRUE(message.starts_with("Invalid parameter not satisfying: " + condition + " in ")) << message;
    EXPECT_TRUE(platform.logContains(message));
  }
  EXPECT_FALSE(HXRouteNetworkService::getRouteNetworkForSolution(backend.apiKey(), {}));
  EXPECT_TRUE(platform.logContains("Invalid parameter not satisfying: completion in "));
  EXPECT_TRUE(settled().empty());
  EXPECT_EQ(backend.server().requestCount(), 0u);
}

TEST_F(RouteNetworkServiceTest, ALanguageChangeChangesTheKey) {
  const auto english = HXRouteNetworkService::cacheKeyForSolutionId(backend.apiKey());
  EXPECT_EQ(english, graphUrl("en"));
  request();
  EXPECT_EQ(settled(), Answers{sampleNetworks()});
  ASSERT_TRUE(cr_setLanguage("da"));
  EXPECT_EQ(HXRouteNetworkService::cacheKeyForSolutionId(backend.apiKey()), graphUrl("da"));
  state->offline = true;
  request();  // nothing in memory, nor a file, for Danish
  EXPECT_EQ(settled(), Answers{"error 101010"});
  state->offline = false;
  request();
  EXPECT_EQ(settled(), Answers{sampleNetworks()});
  EXPECT_EQ(backend.requestCount(graphUrl("da")), 1u);
  cr_setLanguage("en");
}

TEST_F(RouteNetworkServiceTest, TheSampleVenueLoadsFromItsResourcesOffline) {
  auto paths = platform::paths();
  paths.appResourcesDirectory = sampleVenueFolder();
  platform::setPaths(paths);
  HXOfflineBundleHelper::resetForTesting();
  state->offline = true;
  request();
  EXPECT_EQ(settled(), Answers{sampleNetworks()});
  EXPECT_EQ(backend.server().requestCount(), 0u);
  EXPECT_FALSE(HXRouteNetworkService::isCachedDataAvailableForSolutionId(backend.apiKey()));
}

TEST_F(RouteNetworkServiceTest, TheServicesAnswerGraphIdsAndTheOfflineChecks) {
  installServices([](HXServices& services) { fillRoutingServicesFromRouteNetworkService(services.routing); });
  const auto routing = HXServices::current()->routing;
  std::vector<std::string> expected;
  const auto sample = HXRouteNetworkData::initWithData(document);
  for (const auto& network : sample->networks()) expected.push_back(network->graphId());

  std::vector<std::optional<std::vector<std::string>>> heard;
  auto record = [&heard](std::optional<std::vector<std::string>> ids) { heard.push_back(std::move(ids)); };
  state->offline = true;
  routing.routeNetworkGraphIds(record);
  EXPECT_TRUE(platform.settle());
  EXPECT_FALSE(routing.hasCachedRouteNetworks(backend.apiKey()));
  EXPECT_FALSE(HXOfflineBundleHelper::offlineDataHaveDirectionGraphsForSolution(backend.apiKey()));
  state->offline = false;
  routing.routeNetworkGraphIds(record);
  EXPECT_TRUE(platform.settle());
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], std::nullopt);
  EXPECT_EQ(heard[1], expected);
  EXPECT_TRUE(routing.hasCachedRouteNetworks(backend.apiKey()));
  EXPECT_TRUE(HXOfflineBundleHelper::offlineDataHaveDirectionGraphsForSolution(backend.apiKey()));
}

}  // namespace
}  // namespace corvella::testing
