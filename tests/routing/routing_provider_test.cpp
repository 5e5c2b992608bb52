// The routing provider: the choice of the own-routing service, delivery of own routes on
// the main queue (delegate first), and the map vendor's web directions.
#include <gtest/gtest.h>

#include "Public/routing/HXRoutingProvider.h"
#include "platform/dispatch/dispatch_queue.h"
#include "tests/routing/support/routing_requests_fixture.h"

using namespace corvella;
using corvella::testing::LoopbackAnswer;
using corvella::testing::RouteOutcome;
using corvella::testing::underlyingCode;

namespace {

using namespace std::chrono_literals;

// The on-device service as the provider sees it: records each request and answers it from
// a background queue.
class RecordingRoutingService : public HXRoutingServiceInterface {
 public:
  // The request is copied by value, because the reference passed to getRoute need not outlive the
  // call. Roles are kept as a count, where 0 stands for no list as well as for an empty one.
  struct Request {
    std::string solutionId, graphId, travelMode;
    platform::LocationCoordinate from, to;
    std::int32_t fromFloor = 0, toFloor = 0;
    std::optional<std::vector<std::string>> avoid;
    std::optional<platform::WallTime> departure, arrival;
    std::size_t roleCount = 0;
  };

  void getRoute(const HXRouteRequest& request, HXRouteCompletion completion) override {
    // The binding must name all eleven members in their declared order, so a member added to
    // HXRouteRequest stops this from compiling. Request lists both coordinates before both floors,
    // which is why push_back below uses another order.
    const auto& [solutionId, graphId, from, fromFloor, to, toFloor, travelMode, avoid, departureTime,
                 arrivalTime, userRoles] = request;
    {
      std::lock_guard lock(mutex);
      requests.push_back({solutionId, graphId, travelMode, from, to, fromFloor, toFloor, avoid, departureTime,
                          arrivalTime, userRoles ? userRoles->size() : 0});
    }
    // Answering from a global queue makes the provider's move to the main queue visible: had it
    // passed the answer straight on, the tests would see another thread. The block holds a bare
    // this, so the recorder must outlive it, and error is read when the block runs.
    platform::DispatchQueue::global().async([this, completion] {
      if (completion) completion(error ? nullptr : std::make_shared<HXRoute>(), error);
    });
  }

  std::optional<HXError> error;
  std::mutex mutex;
  std::vector<Request> requests;
};

class RecordingDelegate : public HXRoutingProviderDelegate {
 public:
  // The list is held by reference and belongs to the fixture, which declares events before
  // delegate, so the list must outlive this object. Completions can write to the same list, which
  // makes the order of delegate and completion visible.
  explicit RecordingDelegate(std::vector<std::string>& events) : events_(events) {}
  void onRouteResultReady(const std::shared_ptr<HXRoute>& route) override {
    events_.push_back(route && corvella::platform::isMainThread() ? "delegate on main"
                                                                  : "delegate elsewhere");
  }

 private:
  std::vector<std::string>& events_;
};

class RoutingProviderTest : public corvella::testing::RoutingRequestsTest {
 protected:
  void SetUp() override {
    RoutingRequestsTest::SetUp();
    // The hooks capture the fixture and read its members when they are called, so a test can
    // change the device's state between two providers. Network data is reported for the solution
    // KEY alone.
    corvella::testing::installServices([this](HXServices& services) {
      services.routing.hasCachedRouteNetworks = [this](const std::string& id) {
        return graphsOnDevice.load() && id == "KEY";
      };
      services.routing.makeOfflineRoutingService = [this]() -> std::shared_ptr<HXRoutingServiceInterface> {
        return offlineServiceAvailable ? onDevice : nullptr;
      };
    });
  }

  std::string serviceName(const std::shared_ptr<HXRoutingProvider>& provider) {
    auto description = provider->debugDescription();
    // The search starts at the selection so that an earlier bracket cannot match. The name lies
    // between " (" and ")>", two characters each: for HXOnlineRoutingService the text from open is
    // 26 long, and 26 - 4 leaves the name's 22. A missing service appears as (null), brackets
    // included.
    auto open = description.find(" (", description.find("routingServiceSelection="));
    return description.substr(open + 2, description.size() - open - 4);
  }

  RouteOutcome ownRoute(const std::shared_ptr<HXRoutingProvider>& provider) {
    auto outcome = std::make_shared<std::optional<RouteOutcome>>();
    provider->getRoutingFrom(std::make_shared<HXPoint>(1, 2, 0), std::make_shared<HXPoint>(3, 4, 1),
                             "walking", std::nullopt, into(outcome));
    return await(outcome);
  }

  RouteOutcome vendorRoute(const std::shared_ptr<HXRoutingProvider>& provider,
                           std::optional<std::vector<std::string>> avoid = std::nullopt) {
    auto outcome = std::make_shared<std::optional<RouteOutcome>>();
    provider->getGoogleRoutingFrom("55.1,12.2", "55.3,12.4", "walking", avoid, into(outcome));
    return await(outcome);
  }

  std::atomic<bool> graphsOnDevice{false};
  bool offlineServiceAvailable = true;
  std::shared_ptr<RecordingRoutingService> onDevice = std::make_shared<RecordingRoutingService>();
  std::vector<std::string> events;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>(events);
};

TEST_F(RoutingProviderTest, StrategyAndDeviceDataChooseTheService) {
  struct Case {
    std::uint64_t strategy;
    bool graphs;
    bool offlineService;
    const char* chosen;
  };
  // Auto takes the on-device service if the device has network data and the service can be made,
  // and falls back to the online one otherwise. Offline does not look at the data and has no
  // fallback, so without a service it ends in (null). A value outside the named selections, 7
  // here, chooses as Online does, even with data and a service at hand.
  const Case cases[] = {
      {HXRoutingServiceSelectionAuto, false, true, "HXOnlineRoutingService"},
      {HXRoutingServiceSelectionAuto, true, true, "RecordingRoutingService"},
      {HXRoutingServiceSelectionAuto, true, false, "HXOnlineRoutingService"},
      {HXRoutingServiceSelectionOnline, true, true, "HXOnlineRoutingService"},
      {HXRoutingServiceSelectionOffline, false, true, "RecordingRoutingService"},
      {HXRoutingServiceSelectionOffline, false, false, "(null)"},
      {7, true, true, "HXOnlineRoutingService"},
  };
  for (const auto& c : cases) {
    HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(c.strategy);
    graphsOnDevice = c.graphs;
    offlineServiceAvailable = c.offlineService;
    auto provider = HXRoutingProvider::initWithCorvellaSolutionId("KEY", "");
    EXPECT_EQ(serviceName(provider), c.chosen) << c.strategy << " " << c.graphs << " " << c.offlineService;
    EXPECT_EQ(provider->routingServiceSelection(), c.strategy);
  }
}

TEST_F(RoutingProviderTest, AStrategySwitchRechoosesTheService) {
  // No strategy is set here, so the test depends on Auto being in force at its start.
  auto provider = HXRoutingProvider::initWithCorvellaSolutionId("KEY", "");
  EXPECT_EQ(serviceName(provider), "HXOnlineRoutingService");
  // Auto looks at the device's data once per provider.
  graphsOnDevice = true;
  EXPECT_EQ(serviceName(provider), "HXOnlineRoutingService");
  EXPECT_EQ(serviceName(HXRoutingProvider::initWithCorvellaSolutionId("KEY", "")), "RecordingRoutingService");

  // With the data gone Auto would choose the online service, so getting onDevice below comes from
  // the strategy switch and not from a second look at the device.
  graphsOnDevice = false;
  HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(HXRoutingServiceSelectionOffline);
  EXPECT_EQ(provider->effectiveRoutingService(), onDevice);
  EXPECT_EQ(provider->routingServiceSelection(), HXRoutingServiceSelectionOffline);
  // A provider's own selection gives way to the strategy at the next choice.
  provider->setRoutingServiceSelection(HXRoutingServiceSelectionOnline);
  EXPECT_EQ(provider->effectiveRoutingService(), onDevice);
  EXPECT_EQ(provider->routingServiceSelection(), HXRoutingServiceSelectionOffline);
}

TEST_F(RoutingProviderTest, DescribesItsSolutionSelectionAndService) {
  HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(HXRoutingServiceSelectionOnline);
  auto provider = HXRoutingProvider::initWithCorvellaSolutionId("s1", "");
  const auto description = provider->debugDescription();
  EXPECT_EQ(description.rfind("<HXRoutingProvider 0x", 0), 0u) << description;
  EXPECT_NE(description.find(": solutionId=s1, routingServiceSelection=Online (HXOnlineRoutingService)>"),
            std::string::npos)
      << description;
  EXPECT_EQ(HXRoutingServiceSelectionText(3), std::nullopt);
}

TEST_F(RoutingProviderTest, InitialisersTakeTheEntryClassState) {
  HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(HXRoutingServiceSelectionOffline);
  auto bySolution = HXRoutingProvider::initWithCorvellaSolutionId("s1", "k1");
  // Neither da nor KEY is passed to the initialiser under test; both come from state that was set
  // up beforehand. The area given to initWithArea ends up as the venue, and the key for the vendor
  // stays empty.
  EXPECT_EQ(bySolution->language(), "da");
  EXPECT_EQ(bySolution->googleApiKey(), "k1");
  EXPECT_EQ(bySolution->routingServiceSelection(), HXRoutingServiceSelectionOffline);
  auto byArea = HXRoutingProvider::initWithArea("g7");
  EXPECT_EQ(byArea->solutionId(), "KEY");
  EXPECT_EQ(byArea->venue(), "g7");
  EXPECT_EQ(byArea->googleApiKey(), "");
}

TEST_F(RoutingProviderTest, OwnRoutesArriveOnTheMainQueueDelegateFirst) {
  HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(HXRoutingServiceSelectionOffline);
  auto provider = HXRoutingProvider::initWithCorvellaSolutionId("KEY", "");
  provider->setDelegate(delegate);
  provider->setVenue("g1");
  auto outcome = std::make_shared<std::optional<RouteOutcome>>();
  const auto leave = platform::WallTime(std::chrono::seconds(1000));
  // The z values are rounded to whole floors, halves away from zero: 2.6 becomes floor 3 and -0.5
  // becomes floor -1.
  provider->getRoutingFrom(
      std::make_shared<HXPoint>(1, 2, 2.6), std::make_shared<HXPoint>(3, 4, -0.5), "driving",
      std::vector<std::string>{"stairs", "ramp"}, leave, std::nullopt,
      HXUserRoles{std::make_shared<HXUserRole>("r1", "one")}, [this, outcome](auto route, auto error) {
        // The thread is noted in events, next to the delegate's entry, so that one list shows both
        // thread and order. The true stored in the outcome is a constant here.
        events.push_back(corvella::platform::isMainThread() ? "completion on main" : "completion elsewhere");
        *outcome = RouteOutcome{route, error, true};
      });
  provider->setVenue("g2");  // read when the request was made
  await(outcome);
  EXPECT_EQ(events, (std::vector<std::string>{"delegate on main", "completion on main"}));

  ASSERT_EQ(onDevice->requests.size(), 1u);
  const auto& request = onDevice->requests[0];
  EXPECT_EQ(request.solutionId, "KEY");
  // The graph is g1 and not g2: the venue is taken during the call, so a provider may be pointed
  // elsewhere while a request is under way.
  EXPECT_EQ(request.graphId, "g1");
  EXPECT_EQ(request.from, (platform::LocationCoordinate{1, 2}));
  EXPECT_EQ(request.to, (platform::LocationCoordinate{3, 4}));
  EXPECT_EQ(request.fromFloor, 3);
  EXPECT_EQ(request.toFloor, -1);
  EXPECT_EQ(request.travelMode, "driving");
  EXPECT_EQ(request.avoid, (std::vector<std::string>{"stairs", "ramp"}));
  EXPECT_EQ(request.departure, leave);
  EXPECT_EQ(request.arrival, std::nullopt);
  EXPECT_EQ(request.roleCount, 1u);
}

TEST_F(RoutingProviderTest, FailuresReachOnlyTheCompletionUnchanged) {
  HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(HXRoutingServiceSelectionOffline);
  // The service's own error has to arrive as it is, not wrapped in NoRoute as the vendor's
  // failures are.
  onDevice->error = HXSDKError(HXErrorCode::RouteLayerNotLoaded);
  auto provider = HXRoutingProvider::initWithCorvellaSolutionId("KEY", "");
  provider->setDelegate(delegate);
  auto outcome = ownRoute(provider);
  EXPECT_TRUE(outcome.onMainThread);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, HXErrorCode::RouteLayerNotLoaded);
  EXPECT_TRUE(events.empty());

  // Without an on-device service the offline choice answers no route.
  offlineServiceAvailable = false;
  outcome = ownRoute(HXRoutingProvider::initWithCorvellaSolutionId("KEY", ""));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, HXErrorCode::NoRoute);
}

TEST_F(RoutingProviderTest, WithoutACompletionTheRouteGoesToTheDelegateOnly) {
  HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(HXRoutingServiceSelectionOffline);
  auto provider = HXRoutingProvider::initWithCorvellaSolutionId("KEY", "");
  provider->setDelegate(delegate);
  provider->getRoutingFrom(std::make_shared<HXPoint>(1, 2), std::make_shared<HXPoint>(3, 4), "walking",
                           std::nullopt);
  // No completion was passed, so there is no outcome to wait for; the delegate's entry in events
  // is the sign that the route has arrived.
  ASSERT_TRUE(platform.runMainUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<std::string>{"delegate on main"});
}

TEST_F(RoutingProviderTest, OwnRoutingOnlineInOfflineModeAnswers101010WithoutARequest) {
  offline->store(true);
  auto outcome = ownRoute(HXRoutingProvider::initWithCorvellaSolutionId("KEY", ""));
  EXPECT_TRUE(outcome.onMainThread);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, HXErrorCode::OfflineNothingCached);
  EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(RoutingProviderTest, VendorDirectionsSendTheRequestAndKeepTheVendorsLegs) {
  vendor.answer(
      "GET", "/maps/api/directions/json",
      LoopbackAnswer::ok(R"({"status":"OK","routes":[{"legs":[{"start_address":"Street 1"},{}]},{}]})"));
  auto provider = HXRoutingProvider::initWithCorvellaSolutionId("KEY", "vendor key&x");
  provider->setDelegate(delegate);
  auto outcome = std::make_shared<std::optional<RouteOutcome>>();
  // 30 × 365 days is 10950 days after the epoch. The seven leap days from 1972 to 1996 make that
  // fall seven days short of 2000-01-01, hence 1999-12-25 in the URL.
  const auto at = platform::WallTime(std::chrono::hours(24 * 365 * 30));
  provider->getGoogleRoutingFrom("55.1,12.2", "55.3,12.4", "transit",
                                 std::vector<std::string>{"tolls", "highways"}, std::nullopt, at,
                                 into(outcome));
  auto answer = await(outcome);
  ASSERT_TRUE(answer.route);
  EXPECT_TRUE(answer.onMainThread);
  EXPECT_EQ(events, std::vector<std::string>{"delegate on main"});
  ASSERT_EQ(answer.route->legs().size(), 2u);
  for (const auto& leg : answer.route->legs()) EXPECT_EQ(leg->routeLegType(), HXRouteLegTypeMapVendor);
  EXPECT_EQ(answer.route->legs()[0]->start_address(), "Street 1");
  EXPECT_EQ(answer.route->legs()[1]->start_address(), std::nullopt);  // not labelled
  EXPECT_EQ(answer.route->restrictions(), (std::vector<std::string>{"tolls", "highways"}));

  const auto requests = vendor.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The ways to avoid are joined with a vertical bar, itself encoded as %7C, whereas the backend's
  // URL joins them with a plain comma. The key's space and & are encoded, so the & cannot start a
  // new parameter. The language da goes last as lr.
  EXPECT_EQ(
      requests[0].target,
      "/maps/api/directions/json?key=vendor%20key%26x&origin=55.1,12.2&destination=55.3,12.4&mode=transit"
      "&avoid=tolls%7Chighways&arrival_time=1999-12-25T00:00:00Z&lr=da");
}

TEST_F(RoutingProviderTest, VendorFailuresAreNoRouteWithTheirCause) {
  struct Case {
    const char* what;
    LoopbackAnswer answer;
    std::optional<std::int64_t> cause;
    std::optional<std::string> status;
  };
  LoopbackAnswer dropped;
  dropped.dropConnection = true;
  const Case cases[] = {
      {"another status",
       LoopbackAnswer::ok(R"({"status":"ZERO_RESULTS","routes":[{}]})"),
       {},
       "ZERO_RESULTS"},
      {"OK without routes", LoopbackAnswer::ok(R"({"status":"OK","routes":[]})"), {}, {}},
      {"not JSON", LoopbackAnswer::ok("<html>", "text/html"), platform::JsonMappingError::BadJSON, {}},
      {"not the shape", LoopbackAnswer::ok(R"({"routes":{}})"), platform::JsonMappingError::InvalidData, {}},
      {"no answer", dropped, HXURLError::NetworkConnectionLost, {}},
  };
  auto provider = HXRoutingProvider::initWithCorvellaSolutionId("KEY", "k");
  provider->setDelegate(delegate);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row sends the same request through one provider, so the remembered requests are
    // cleared to keep one row from affecting the next.
    HXGoogleApiDataProvider::resetRequestHistory();
    vendor.answer("GET", "/maps/api/directions/json", c.answer);
    auto outcome = vendorRoute(provider);
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_FALSE(outcome.route);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, HXErrorCode::NoRoute);
    // A negative cause marks a transport failure, where only the presence of an underlying error
    // is required. The other rows need an exact match, which for an unset cause means no
    // underlying error.
    if (c.cause && *c.cause < 0) {
      EXPECT_TRUE(underlyingCode(*outcome.error));  // whichever transport failure it was
    } else {
      EXPECT_EQ(underlyingCode(*outcome.error), c.cause);
    }
    EXPECT_EQ(outcome.error->stringInfo("status"), c.status);
  }
  EXPECT_TRUE(events.empty());
}

TEST_F(RoutingProviderTest, ThreeOverQueryLimitAnswersEndInOneNoRoute) {
  vendor.answer("GET", "/maps/api/directions/json", LoopbackAnswer::ok(R"({"status":"OVER_QUERY_LIMIT"})"));
  auto provider = HXRoutingProvider::initWithCorvellaSolutionId("KEY", "k");
  auto outcome = std::make_shared<std::optional<RouteOutcome>>();
  provider->getGoogleRoutingFrom("1,2", "3,4", "walking", std::nullopt, into(outcome));
  // Each pass waits for that attempt's request. The first two then run the main queue to show that
  // no answer has come early, and move the time on by 2 s so that the next attempt can start. The
  // third leaves before that, since no further attempt is due and the answer follows from its
  // failure.
  for (std::size_t attempt = 1; attempt <= 3; ++attempt) {
    ASSERT_TRUE(vendor.waitForRequests(attempt));
    if (attempt == 3) break;
    platform.drainMain();
    EXPECT_FALSE(outcome->has_value()) << "answered after attempt " << attempt;
    platform.advance(2s);
  }
  auto answer = await(outcome);
  ASSERT_TRUE(answer.error);
  EXPECT_EQ(answer.error->code, HXErrorCode::NoRoute);
  EXPECT_EQ(answer.error->stringInfo("status"), "OVER_QUERY_LIMIT");
  EXPECT_EQ(vendor.requestCount(), 3u);
}

TEST_F(RoutingProviderTest, VendorDirectionsInOfflineModeSendNothing) {
  offline->store(true);
  // The error is the same as for own routing in offline mode, so callers need one check for both
  // kinds.
  auto outcome = vendorRoute(HXRoutingProvider::initWithCorvellaSolutionId("KEY", "k"));
  EXPECT_TRUE(outcome.onMainThread);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, HXErrorCode::OfflineNothingCached);
  EXPECT_EQ(vendor.requestCount(), 0u);
}

}  // namespace
