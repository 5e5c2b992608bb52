// Own routing through the backend's directions endpoint: the URL, the answer's handling,
// the labelling of legs, offline mode.
#include <gtest/gtest.h>

#include "Private/routing/online/HXOnlineRoutingService.h"
#include "platform/json/json_mapping.h"
#include "tests/routing/support/routing_requests_fixture.h"

using namespace corvella;
using corvella::testing::LoopbackAnswer;
using corvella::testing::RouteOutcome;
using corvella::testing::underlyingCode;

namespace {

using Times = std::optional<platform::WallTime>;

// Calendar parts become whole days since the epoch through sys_days, and the time of day is added
// as plain durations. No time zone enters, so utc(2024, 3, 5, 14, 7, 0) is 2024-03-05T14:07:00Z on
// whatever machine the test runs.
platform::WallTime utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  using namespace std::chrono;
  return platform::WallTime(sys_days(year_month_day{year(y), month(mo), day(d)})) + hours(h) + minutes(mi) +
         seconds(s);
}

HXUserRoles roles(std::initializer_list<const char*> ids) {
  HXUserRoles list;
  for (const char* id : ids) list.push_back(std::make_shared<HXUserRole>(id, std::string("name of ") + id));
  return list;
}

// Two ways lead into the service from here. urlTail only builds the URL and sends nothing, so it
// can compare exact text, while route sends a request to the fixture's loopback backend and waits
// for the completion's outcome.
class OnlineRoutingTest : public corvella::testing::RoutingRequestsTest {
 protected:
  // The URL's text after the backend's base URL.
  std::optional<std::string> urlTail(const std::string& solutionId, const std::string& graphId,
                                     std::optional<std::vector<std::string>> avoid, Times depart,
                                     Times arrive, std::optional<HXUserRoles> userRoles,
                                     const std::string& mode = "walking") {
    // The origin, the destination and their floors are fixed, and the tests vary the rest. Origin
    // {10.5, 20.25} on floor 2 is expected as 10.500000,20.250000,2: six decimals for coordinates,
    // a whole number for the floor, which may be negative.
    auto url = HXOnlineRoutingService::urlForFetchingRouteForSolutionId(
        {solutionId, graphId, {10.5, 20.25}, 2, {1, 2}, -1, mode, avoid, depart, arrive, userRoles});
    if (!url) return std::nullopt;
    EXPECT_EQ(url->rfind(backend.baseUrl(), 0), 0u) << *url;
    return url->substr(backend.baseUrl().size());
  }

  RouteOutcome route(std::optional<std::vector<std::string>> avoid = std::nullopt) {
    auto outcome = std::make_shared<std::optional<RouteOutcome>>();
    HXOnlineRoutingService service;
    service.getRouteForSolutionId("KEY", "g1", {10, 20}, 0, {11, 21}, 1, "walking", avoid, std::nullopt,
                                  std::nullopt, std::nullopt, into(outcome));
    return await(outcome);
  }
};

// The expected text starts at KEY with no slash before it, so the backend's base URL has to end in
// its own slash. Comparing whole tails also fixes the order of the parameters: origin,
// destination, mode, then avoid before appUserRoleIds.
TEST_F(OnlineRoutingTest, UrlCarriesTheWholeRequestEachValueEncodedOnItsOwn) {
  const std::string base =
      "KEY/api/directions/g1?origin=10.500000,20.250000,2&destination=1.000000,2.000000,-1";
  const auto march = utc(2024, 3, 5, 14, 7, 0);
  struct Case {
    const char* what;
    std::optional<std::string> tail;
    std::optional<std::string> expected;
  };
  // A bare {} leaves an optional argument unset, while HXUserRoles{} is a list that is there but
  // empty; both must leave the URL without the parameter. In the last row the comma between list
  // entries stays raw and the comma inside d,e+f? becomes %2C, so the receiver can still split the
  // list. Encoding the joined list in one go would lose that difference.
  const Case cases[] = {
      {"plain", urlTail("KEY", "g1", std::nullopt, {}, {}, std::nullopt), base + "&mode=walking"},
      {"empty lists add nothing", urlTail("KEY", "g1", std::vector<std::string>{}, {}, {}, HXUserRoles{}),
       base + "&mode=walking"},
      {"every way to avoid",
       urlTail("KEY", "g1", std::vector<std::string>{"stairs", "escalator"}, {}, {}, {}),
       base + "&mode=walking&avoid=stairs,escalator"},
      {"departure wins over arrival", urlTail("KEY", "g1", {}, march, march + std::chrono::hours(1), {}),
       base + "&mode=walking&departure_time=2024-03-05T14:07:00Z"},
      {"arrival alone", urlTail("KEY", "g1", {}, {}, march, {}),
       base + "&mode=walking&arrival_time=2024-03-05T14:07:00Z"},
      {"roles in order", urlTail("KEY", "g1", {}, {}, {}, roles({"a1", "b2"})),
       base + "&mode=walking&appUserRoleIds=a1,b2"},
      {"a space and a comma in the graph id", urlTail("KEY", "g 1,x", {}, {}, {}, {}),
       "KEY/api/directions/"
       "g%201%2Cx?origin=10.500000,20.250000,2&destination=1.000000,2.000000,-1&mode=walking"},
      {"a slash in the graph id stays in its segment", urlTail("KEY", "a/b", {}, {}, {}, {}),
       "KEY/api/directions/a%2Fb?origin=10.500000,20.250000,2&destination=1.000000,2.000000,-1&mode=walking"},
      {"query characters in outside values",
       urlTail("KEY", "g1", std::vector<std::string>{"a&b=c", "d,e+f?"}, {}, {}, roles({"r&1", "r,2"}),
               "walk ing"),
       base + "&mode=walk%20ing&avoid=a%26b%3Dc,d%2Ce%2Bf%3F&appUserRoleIds=r%261,r%2C2"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.tail, c.expected) << c.what;
}

TEST_F(OnlineRoutingTest, NoUrlWithoutEveryPart) {
  EXPECT_FALSE(urlTail("", "g1", {}, {}, {}, {}));
  EXPECT_FALSE(urlTail("KEY", "", {}, {}, {}, {}));
  // Percent-encoding leaves dots as they are, so a graph id of two dots would remain a
  // parent-directory segment and lead out of directions. It has to be refused, unlike a/b, which
  // encoding keeps in one segment.
  EXPECT_FALSE(urlTail("KEY", "..", {}, {}, {}, {}));
  EXPECT_FALSE(urlTail("KEY", "g1", {}, {}, {}, {}, ""));
}

TEST_F(OnlineRoutingTest, AnswersBecomeTheFirstRouteOrNoRouteWithItsCause) {
  const std::string twoRoutes = R"({"routes":[{"summary":"first","legs":[{},{}]},{"summary":"second"}]})";
  // A row with a summary expects a route, and one without expects NoRoute. For a failure, cause
  // and status are compared even when unset, so an OK answer without routes must carry neither an
  // underlying error nor a status.
  struct Case {
    const char* what;
    LoopbackAnswer answer;
    std::optional<std::string> summary;  // of the route given
    std::optional<std::int64_t> cause;   // the underlying error's code, for a failure
    std::optional<std::string> status;   // the answer's status, for a failure
  };
  const Case cases[] = {
      {"no status counts as OK", LoopbackAnswer::ok(twoRoutes), "first", {}, {}},
      {"OK", LoopbackAnswer::ok(R"({"status":"OK","routes":[{"summary":"only"}]})"), "only", {}, {}},
      {"OK without routes", LoopbackAnswer::ok(R"({"status":"OK","routes":[]})"), {}, {}, {}},
      {"no routes key", LoopbackAnswer::ok(R"({})"), {}, {}, {}},
      {"another status whatever the routes",
       LoopbackAnswer::ok(R"({"status":"ZERO_RESULTS","routes":[{}]})"),
       {},
       {},
       "ZERO_RESULTS"},
      {"not JSON", LoopbackAnswer::ok("<html>"), {}, platform::JsonMappingError::BadJSON, {}},
      {"not the shape",
       LoopbackAnswer::ok(R"({"routes":7})"),
       {},
       platform::JsonMappingError::InvalidData,
       {}},
      {"HTTP error", LoopbackAnswer::withStatus(500, "{}"), {}, HXErrorCode::HTTPError, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    backend.answer("GET", "/KEY/api/directions/g1", c.answer);
    auto outcome = route();
    EXPECT_TRUE(outcome.onMainThread);
    if (c.summary) {
      ASSERT_TRUE(outcome.route);
      EXPECT_FALSE(outcome.error);
      EXPECT_EQ(outcome.route->summary(), c.summary);
      for (const auto& leg : outcome.route->legs()) EXPECT_EQ(leg->routeLegType(), HXRouteLegTypeCorvella);
      continue;
    }
    EXPECT_FALSE(outcome.route);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, HXErrorCode::NoRoute);
    EXPECT_EQ(underlyingCode(*outcome.error), c.cause);
    EXPECT_EQ(outcome.error->stringInfo("status"), c.status);
  }
}

TEST_F(OnlineRoutingTest, RouteKeepsEveryWayToAvoidAndItsLegsAreOwnLegs) {
  backend.answer("GET", "/KEY/api/directions/g1",
                 LoopbackAnswer::ok(R"({"routes":[{"legs":[{"start_address":"A","end_address":"B"},{}]}]})"));
  auto outcome = route(std::vector<std::string>{"stairs", "escalator"});
  ASSERT_TRUE(outcome.route);
  EXPECT_EQ(outcome.route->restrictions(), (std::vector<std::string>{"stairs", "escalator"}));
  ASSERT_EQ(outcome.route->legs().size(), 2u);
  EXPECT_EQ(outcome.route->legs()[0]->start_address(), "A");
  // The second leg came without steps or addresses; with no floor to name it is labelled Outside.
  // The first leg keeps the address it was given.
  EXPECT_EQ(outcome.route->legs()[1]->start_address(), "Outside");
  for (const auto& leg : outcome.route->legs()) EXPECT_EQ(leg->routeLegType(), HXRouteLegTypeCorvella);

  const auto requests = backend.requestsTo("/KEY/api/directions/g1");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].target.find("&avoid=stairs,escalator"), std::string::npos) << requests[0].target;
  EXPECT_EQ(requests[0].header("Corvella-Session-Token"), "session-1");
}

// The error is OfflineNothingCached itself and not a NoRoute around it. The request count of 0
// shows that the mode is checked before sending, rather than after a failed attempt.
TEST_F(OnlineRoutingTest, OfflineModeAnswers101010OnTheMainQueueWithoutARequest) {
  offline->store(true);
  auto outcome = route();
  EXPECT_TRUE(outcome.onMainThread);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, HXErrorCode::OfflineNothingCached);
  EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(OnlineRoutingTest, MissingPartsAnswerNoRouteOnTheMainQueueAfterTheCall) {
  auto outcome = std::make_shared<std::optional<RouteOutcome>>();
  HXRouteRequest request;
  request.solutionId = "KEY";
  request.graphId = "g1";  // and no travel mode
  // The service is a temporary that is gone at the end of this statement, before the answer is
  // awaited, so the pending answer must not need the service object.
  HXOnlineRoutingService().getRoute(request, into(outcome));
  // The completion must not run inside getRoute, even when the request can be refused at once.
  // Callers can then finish their own setup after the call.
  EXPECT_FALSE(outcome->has_value());
  auto answer = await(outcome);
  EXPECT_TRUE(answer.onMainThread);
  ASSERT_TRUE(answer.error);
  EXPECT_EQ(answer.error->code, HXErrorCode::NoRoute);
  EXPECT_EQ(backend.requestCount(), 0u);
}

// Legs are labelled from their steps: the start from the first step's end location, the
// end from the last step's start location or from how the next leg begins.
TEST(RouteLegLabels, FollowFloorsAndContexts) {
  // A null argument leaves its key out altogether. Both locations share one coordinate because the
  // labels depend on floors and contexts, not on positions.
  auto step = [](const char* context, const char* startFloor, const char* endFloor) {
    nlohmann::json object = nlohmann::json::object();
    if (context) object["abutters"] = context;  // the route context
    object["start_location"] = {{"lat", 1}, {"lng", 2}};
    object["end_location"] = {{"lat", 1}, {"lng", 2}};
    if (startFloor) object["start_location"]["floor_name"] = startFloor;
    if (endFloor) object["end_location"]["floor_name"] = endFloor;
    return object;
  };
  struct Case {
    const char* what;
    nlohmann::json legs;
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> addresses;
  };
  // In the first row leg 0 takes its start from its step's end floor, 2, giving Level 2. The next
  // leg begins in another context, OutsideOnVenue, so the end reads Walk outside. With equal
  // contexts the last step's start floor counts: steps 0 to 1 and 2 to 3 give Level 1 and Level 2.
  // A leg with no floor to name is Outside, but a next context of Transit yields no label at all
  // for the end.
  const Case cases[] = {
      {"inside, then outside on the venue",
       {{{"steps", {step("InsideBuilding", "1", "2")}}},
        {{"steps", {step("OutsideOnVenue", nullptr, nullptr)}}}},
       {{"Level 2", "Walk outside"}, {"Outside", "Outside"}}},
      {"outside, then inside",
       {{{"steps", {step("OutsideOnVenue", nullptr, nullptr)}}},
        {{"steps", {step("InsideBuilding", "G", "G")}}}},
       {{"Outside", "Walk inside"}, {"Level G", "Level G"}}},
      {"equal contexts: the last step's start floor",
       {{{"steps", {step("InsideBuilding", "0", "1"), step("InsideBuilding", "2", "3")}}},
        {{"steps", {step("InsideBuilding", "3", "4")}}}},
       {{"Level 1", "Level 2"}, {"Level 4", "Level 3"}}},
      {"another context leaves the end empty",
       {{{"steps", {step("InsideBuilding", "1", "1")}}}, {{"steps", {step("Transit", nullptr, nullptr)}}}},
       {{"Level 1", std::nullopt}, {"Outside", "Outside"}}},
      {"no steps", {nlohmann::json::object()}, {{"Outside", "Outside"}}},
      {"addresses given stay",
       {{{"start_address", "Here"}, {"end_address", "There"}, {"steps", {step(nullptr, "1", "1")}}}},
       {{"Here", "There"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto route = platform::readJsonRecord<HXRoute>(nlohmann::json{{"legs", c.legs}});
    ASSERT_TRUE(route);
    // Copied before labelling, because processRoute changes the route in place and the second
    // labelling needs legs that have no addresses from the first.
    auto vendorStyle = route->copy();
    HXOnlineRoutingService::processRoute(*route);
    ASSERT_EQ(route->legs().size(), c.addresses.size());
    for (std::size_t i = 0; i < c.addresses.size(); ++i) {
      EXPECT_EQ(route->legs()[i]->start_address(), c.addresses[i].first) << i;
      EXPECT_EQ(route->legs()[i]->end_address(), c.addresses[i].second) << i;
    }
    // The provider's labelling is the same but leaves the last leg's end alone.
    HXRoutingProvider::processRoute(*vendorStyle);
    for (std::size_t i = 0; i + 1 < c.addresses.size(); ++i)
      EXPECT_EQ(vendorStyle->legs()[i]->end_address(), c.addresses[i].second) << i;
    const auto& lastGiven = c.legs.back();
    // The last leg keeps what the answer gave: There in the last row, and nothing in the others.
    EXPECT_EQ(vendorStyle->legs().back()->end_address(),
              lastGiven.contains("end_address") ? std::optional<std::string>(lastGiven["end_address"])
                                                : std::nullopt);
  }
}

}  // namespace
