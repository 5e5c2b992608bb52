// The directions service and its query: defaults from the entry class, the request's
// argument checks and usage parameters, the class-wide matrix limit.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Private/routing/directions/HXDirectionsServiceImpl.h"
#include "Public/data/records/HXUserRole.h"
#include "Public/routing/HXDirectionsQuery.h"
#include "Public/routing/HXDirectionsService.h"
#include "platform/dispatch/main_loop.h"
#include "tests/data/services/test_services.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

using namespace corvella;

namespace {

// Exercises the directions service and its engine with an entry class that is offline and has
// nothing stored, so even a request with good arguments ends in an error the tests can inspect.
// The fixture installs the entry-class values, and requests report through into(), which records
// route, error and thread. Completions arrive through the main queue, so outcomes are read only
// after the test platform has run it. The entry-class values and the matrix limit are shared
// state: a test that changes the limit has to put it back.
struct Outcome {
  std::shared_ptr<HXRoute> route;
  std::optional<HXError> error;
  bool onMainThread = false;
};

struct Listener : HXRoutingProviderDelegate {
  void onRouteResultReady(const std::shared_ptr<HXRoute>&) override { ++calls; }
  int calls = 0;
};

class DirectionsServiceTest : public ::testing::Test {
 protected:
  DirectionsServiceTest() { setEntryKey("KEY"); }
  ~DirectionsServiceTest() override {
    // Queued work runs to its end before the services it may still read are reset. The body of a
    // destructor runs before members are destroyed, so testPlatform is still usable here.
    testPlatform.settle();
    HXServices::reset();
  }

  // The entry class's API key from now on (none: not given yet). Offline, with nothing
  // stored: a request that passes its checks ends when its route networks cannot be had.
  void setEntryKey(std::optional<std::string> key) {
    corvella::testing::installServices([&](HXServices& services) {
      services.entryClass.offlineMode = [] { return true; };
      // The key is captured by value because this function outlives neither the closure nor its
      // later calls; a reference to the parameter would dangle.
      services.entryClass.apiKey = [key] { return key; };
      services.entryClass.googleApiKey = [] { return std::optional<std::string>("ENTRY-GOOGLE"); };
      services.entryClass.language = [] { return std::optional<std::string>("da"); };
    });
  }

  HXRouteCompletion into(std::vector<Outcome>& outcomes) {
    // Holds the vector by reference, so the vector must live until the request has ended. The
    // thread is noted inside the call, since it cannot be found out afterwards.
    return [&outcomes](std::shared_ptr<HXRoute> route, std::optional<HXError> error) {
      outcomes.push_back({std::move(route), std::move(error), corvella::platform::isMainThread()});
    };
  }

  static std::shared_ptr<HXLocation> at(double lat, double lng) {
    return HXLocation::initWithPoint(HXPoint(lat, lng, 0), "place");
  }

  corvella::testing::TestPlatform testPlatform;
  corvella::testing::TestEnvironment environment;
};

TEST(DirectionsQuery, InitialisersSetTheTravelModeAndNameThePoints) {
  const auto query = HXDirectionsQuery::initWithOriginPoint(HXPoint(55.1, 12.1, 2), HXPoint(55.2, 12.2, 0));
  EXPECT_EQ(query.travelMode(), HXTravelModeWalking);
  ASSERT_TRUE(query.origin() && query.destination());
  EXPECT_EQ(query.origin()->name(), "Origin");
  EXPECT_EQ(query.destination()->name(), "Destination");
  EXPECT_DOUBLE_EQ(query.origin()->geometry()->lat(), 55.1);
  EXPECT_DOUBLE_EQ(query.destination()->geometry()->lng(), 12.2);

  HXDirectionsQuery plain;
  EXPECT_EQ(plain.travelMode(), 0u);
  EXPECT_FALSE(plain.origin() || plain.destination() || plain.avoidWayTypes() || plain.userRoles());
  // A plain query's mode is requested as walking.
  EXPECT_EQ(HXDirectionsService::getTravelModeString(static_cast<HXTravelMode>(plain.travelMode())),
            "walking");
}

TEST_F(DirectionsServiceTest, AMissingArgumentEndsTheRequestWithOneInvalidParameterError) {
  auto noGeometry = at(1, 1);
  noGeometry->setGeometry(nullptr);
  // The first row lacks both ends and expects "origin", which fixes the order of the checks:
  // origin before destination. noGeometry serves as either end, so both geometry checks are
  // reached.
  const struct {
    std::shared_ptr<HXLocation> origin;
    std::shared_ptr<HXLocation> destination;
    const char* condition;
  } cases[] = {
      {nullptr, nullptr, "origin"},
      {at(1, 1), nullptr, "destination"},
      {noGeometry, at(2, 2), "origin.geometry"},
      {at(1, 1), noGeometry, "destination.geometry"},
  };
  HXDirectionsService service;
  auto listener = std::make_shared<Listener>();
  service.setDelegate(listener);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    std::vector<Outcome> outcomes;
    service.routingFrom(c.origin, c.destination, "walking", std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, into(outcomes));
    // Even an error that could be known at once is delivered later through the queue, so a caller
    // is not called back from inside its own call.
    EXPECT_TRUE(outcomes.empty()) << "answered before the call returned";
    testPlatform.settle();
    // A fatal check, because the lines below index the first outcome.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].route);
    EXPECT_TRUE(outcomes[0].onMainThread);
    ASSERT_TRUE(outcomes[0].error);
    EXPECT_EQ(outcomes[0].error->code, HXErrorCode::InvalidParameter);
    const auto message = outcomes[0].error->stringInfo("msg");
    ASSERT_TRUE(message);
    // rfind with position 0 matches only at the start of the text. The closing " in " ends the
    // condition, so a message about "origin.geometry" cannot pass for "origin"; what follows it is
    // left open.
    EXPECT_EQ(message->rfind(std::string("Invalid parameter not satisfying: ") + c.condition + " in ", 0), 0u)
        << *message;
    EXPECT_TRUE(testPlatform.logContains(*message));
  }

  // Without a completion only the developer log hears of it.
  const auto linesBefore = testPlatform.logLines().size();
  service.routingWithQuery(HXDirectionsQuery());
  testPlatform.settle();
  EXPECT_EQ(testPlatform.logLines().size(), linesBefore + 1);
  // One listener served the four rows and the query without completion, so zero calls means that a
  // failed argument check does not reach the delegate at all.
  EXPECT_EQ(listener->calls, 0);
}

TEST_F(DirectionsServiceTest, UsageParametersNameTheRolesAndTheWaysToAvoid) {
  // An empty list and a missing one must give the same result: the parameter is absent, not
  // present with an empty text.
  const struct {
    std::optional<HXUserRoles> roles;
    std::optional<std::vector<std::string>> avoid;
    std::optional<std::string> userRoles;
    std::optional<std::string> avoided;
  } cases[] = {
      {HXUserRoles{std::make_shared<HXUserRole>("r1", "Staff"),
                   std::make_shared<HXUserRole>("r2", "Visitor")},
       std::vector<std::string>{"steps", "elevator"}, "Staff,Visitor", "steps,elevator"},
      {HXUserRoles{}, std::vector<std::string>{}, std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // A fresh engine for each row, so that parameters of an earlier request cannot show up in a
    // later row.
    auto engine = HXDirectionsServiceImpl::init();
    std::vector<Outcome> outcomes;
    engine->routingFrom(at(1, 1), at(2, 2), "driving", c.avoid, std::nullopt, std::nullopt, c.roles,
                        into(outcomes));
    // Read before the main queue is run, so the parameters have to be in place as soon as
    // routingFrom returns.
    const auto parameters = engine->loggingParameters();
    EXPECT_EQ(parameters.contains("user_roles") ? std::optional(parameters.at("user_roles")) : std::nullopt,
              c.userRoles);
    EXPECT_EQ(parameters.contains("avoid") ? std::optional(parameters.at("avoid")) : std::nullopt, c.avoided);
    // The request ends once, on the main queue, and carries the travel mode as given.
    ASSERT_TRUE(testPlatform.runMainUntil([&] { return !outcomes.empty(); }));
    // The wait above stops at the first outcome. Settling afterwards gives a second delivery the
    // chance to appear, which the count of 1 then rules out.
    testPlatform.settle();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].onMainThread);
    EXPECT_EQ(outcomes[0].error->code, HXErrorCode::NoRoute);
    // The loader's error is kept as the cause.
    const auto cause = outcomes[0].error->errorInfo("NSUnderlyingError");
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->code, HXErrorCode::OfflineNothingCached);
    EXPECT_EQ(engine->travelMode(), "driving");
  }
}

TEST_F(DirectionsServiceTest, RequestsTakeTheServiceSettingsOrTheEntryClassesCurrentOnes) {
  setEntryKey(std::nullopt);
  HXDirectionsService early;  // made before the API key was given
  EXPECT_FALSE(early.solutionId());
  setEntryKey("FIRST");
  HXDirectionsService later;
  EXPECT_EQ(later.solutionId(), "FIRST");
  EXPECT_EQ(later.googleApiKey(), "ENTRY-GOOGLE");
  // Changed after both services were made: later already holds "FIRST" as its own key, while early
  // holds none.
  setEntryKey("SECOND");

  // With no key of its own, early gets the entry class's key at the moment the engine is made,
  // hence "SECOND" and not "FIRST". The engine's provider and matrix must get the same value.
  auto engine = HXDirectionsServiceImpl::forService(early);
  EXPECT_EQ(engine->solutionId(), "SECOND");
  EXPECT_EQ(engine->routingProvider()->solutionId(), "SECOND");
  EXPECT_EQ(engine->distanceMatrix()->solutionId(), "SECOND");
  EXPECT_EQ(engine->language(), "da");
  EXPECT_EQ(engine->routingProvider()->language(), "da");

  later.setLanguage("ja");
  later.setGoogleApiKey("SERVICE-GOOGLE");
  auto listener = std::make_shared<Listener>();
  later.setDelegate(listener);
  engine = HXDirectionsServiceImpl::forService(later);
  // A value the service holds wins over the entry class, which by now answers "SECOND".
  EXPECT_EQ(engine->solutionId(), "FIRST");
  EXPECT_EQ(engine->language(), "ja");
  EXPECT_EQ(engine->googleApiKey(), "SERVICE-GOOGLE");
  EXPECT_EQ(engine->routingProvider()->googleApiKey(), "SERVICE-GOOGLE");
  EXPECT_EQ(engine->distanceMatrix()->googleApiKey(), "SERVICE-GOOGLE");
  // The engine gives its delegate out as a weak pointer; the local listener keeps the object alive
  // for this comparison.
  EXPECT_EQ(engine->delegate().lock(), listener);
}

TEST_F(DirectionsServiceTest, TheMatrixLimitIsClassWide) {
  EXPECT_EQ(HXDirectionsService::maxElementsPerGoogleDistanceMatrixRequest(), 25u);
  // 10 by 10 would be 100 elements, above the limit of 25, so both sides shrink to 5: 5 * 5 = 25
  // just fits.
  EXPECT_EQ(HXDirectionsServiceImpl::matrixSize(10, 10), std::make_pair(std::uint64_t{5}, std::uint64_t{5}));
  HXDirectionsService::setMaxElementsPerGoogleDistanceMatrixRequest(100);
  EXPECT_EQ(HXDirectionsService::maxElementsPerGoogleDistanceMatrixRequest(), 100u);
  EXPECT_EQ(HXDirectionsServiceImpl::maxElementsPerGoogleDistanceMatrixRequest(), 100u);
  // The limit is inclusive: 10 * 10 = 100 equals it and nothing is reduced.
  EXPECT_EQ(HXDirectionsServiceImpl::matrixSize(10, 10),
            std::make_pair(std::uint64_t{10}, std::uint64_t{10}));
  // The value outlives the test, so the 25 expected at the top is restored for tests that run
  // later in the same process.
  HXDirectionsService::setMaxElementsPerGoogleDistanceMatrixRequest(25);
}

}  // namespace
