// Distance matrices: the URL, the early errors, answers handed on whatever their status,
// the delegate after the completion, and the size limit of a request.
#include <gtest/gtest.h>

#include "Public/routing/HXDistanceMatrixProvider.h"
#include "tests/routing/support/routing_requests_fixture.h"

using namespace corvella;
using corvella::testing::LoopbackAnswer;
using corvella::testing::underlyingCode;

namespace {

using Locations = HXDistanceMatrixProvider::Locations;

// The "%s" is a placeholder for matrixWithStatus, not a printf format. There are two rows of one
// element each, matching the origins a and b and the single destination c that fetched asks for.
// The second element has a status only, which lets a test see how a missing distance is read.
const char* const kMatrix = R"({"origin_addresses":["a","b"],"destination_addresses":["c"],"status":"%s",
  "rows":[{"elements":[{"status":"OK","distance":{"text":"1 m","value":1},"duration":{"text":"2 s","value":2}}]},
          {"elements":[{"status":"NOT_FOUND"}]}]})";

// Swaps the two characters of the first "%s" for the status. The placeholder has to stay in
// kMatrix: without it find gives npos and replace throws std::out_of_range.
std::string matrixWithStatus(const std::string& status) {
  std::string text = kMatrix;
  return text.replace(text.find("%s"), 2, status);
}

// What one request's completion delivered. The call count is kept beside the values so that a
// completion that runs twice, or not at all, can be told from one that runs once.
struct MatrixOutcome {
  std::shared_ptr<HXDistanceMatrixResult> result;
  std::optional<HXError> error;
  int calls = 0;
};

// Notes the provider at the moment of the callback as well as the result. The provider is attached
// to a result late, so reading it afterwards from the stored result would not show whether it was
// already there when the delegate was told.
class RecordingMatrixDelegate : public HXDistanceMatrixProviderDelegate {
 public:
  void onDistanceMatrixResultReady(const std::shared_ptr<HXDistanceMatrixResult>& result) override {
    // Pairs with the lock a waiting test takes while it polls the results.
    std::lock_guard lock(mutex);
    results.push_back(result);
    providers.push_back(result->provider());
  }
  std::mutex mutex;
  std::vector<std::shared_ptr<HXDistanceMatrixResult>> results;
  std::vector<std::shared_ptr<HXDistanceMatrixProvider>> providers;
};

class DistanceMatrixTest : public corvella::testing::RoutingRequestsTest {
 protected:
  // These three values turn up again in the expected URLs: s1 as the first path segment, g1 as
  // graphId and vk as the vendor's key. gtest builds a new fixture for each test, so changes a
  // test makes to the provider stay within it.
  void SetUp() override {
    RoutingRequestsTest::SetUp();
    provider->setSolutionId("s1");
    provider->setGraphId("g1");
    provider->setGoogleApiKey("vk");
  }

  // The URL of a backend request after the base URL, or of a vendor request after the host.
  std::optional<std::string> urlTail(const std::optional<std::string>& urlTemplate, Locations origins,
                                     Locations destinations, std::optional<std::string> mode,
                                     std::optional<std::vector<std::string>> avoid,
                                     std::optional<HXUserRoles> roles = std::nullopt) {
    // Both times are passed as default values, and none of the expected URLs has a time parameter.
    auto url = HXDistanceMatrixProvider::urlForFetchingDistanceMatrixWithUrl(
        urlTemplate, provider->googleApiKey(), provider->solutionId(), provider->graphId(), origins,
        destinations, mode, avoid, platform::WallTime{}, platform::WallTime{}, roles);
    // No URL is a valid outcome here and is handed on, so that a test can expect a refusal.
    if (!url) return std::nullopt;
    // The vendor's base URL loses its last character so that the slash stays in the tail: vendor
    // tails start with "/maps/api", backend tails with "s1/api". Every template other than the
    // vendor's is measured against the backend.
    const std::string prefix = urlTemplate == HXDistanceMatrixProvider::googleUrlTemplate()
                                   ? vendor.baseUrl().substr(0, vendor.baseUrl().size() - 1)
                                   : backend.baseUrl();
    // A wrong prefix is only recorded as a failure and the function goes on, because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(url->rfind(prefix, 0), 0u) << *url;
    return url->substr(prefix.size());
  }

  // A request whose completion records into the outcome; the early errors arrive before it returns.
  std::shared_ptr<MatrixOutcome> request(const std::optional<std::string>& urlTemplate, Locations origins,
                                         Locations destinations) {
    // Shared between the caller and the completion, so a completion that runs after the caller has
    // dropped its copy still writes to live memory. The lambda also captures this for the mutex,
    // so it must not run once the fixture is gone.
    auto outcome = std::make_shared<MatrixOutcome>();
    provider->getDistanceMatrixWithUrl(urlTemplate, origins, destinations, std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt, std::nullopt,
                                       [this, outcome](auto result, auto error) {
                                         std::lock_guard lock(mutex);
                                         ++outcome->calls;
                                         outcome->result = result;
                                         outcome->error = error;
                                         // The provider is set only after the completion ran.
                                         if (result) {
                                           // Half of an ordering rule: the result has no provider
                                           // yet at this point. The delegate test checks the other
                                           // half, that the provider is there when the delegate is
                                           // called.
                                           EXPECT_FALSE(result->provider());
                                         }
                                       });
    return outcome;
  }

  // Runs the main loop until the completion has been counted. If that never happens the failure is
  // recorded but the outcome is still returned, empty, so callers assert on the result or error
  // before they dereference it.
  std::shared_ptr<MatrixOutcome> fetched(const std::optional<std::string>& urlTemplate) {
    auto outcome = request(urlTemplate, {"a", "b"}, {"c"});
    EXPECT_TRUE(platform.runMainUntil([&] {
      std::lock_guard lock(mutex);
      return outcome->calls > 0;
    }));
    return outcome;
  }

  // Guards the outcomes of all requests made through this fixture. The recording delegate has a
  // mutex of its own.
  std::mutex mutex;
  std::shared_ptr<HXDistanceMatrixProvider> provider = std::make_shared<HXDistanceMatrixProvider>();
};

TEST_F(DistanceMatrixTest, UrlsOfBackendAndVendor) {
  const auto& vendorTemplate = HXDistanceMatrixProvider::googleUrlTemplate();
  // The ampersand in the second id shows that role ids are escaped one by one: "r&2" becomes
  // r%262, which is %26 followed by the 2, while the comma between the ids stays as it is.
  const HXUserRoles roles{std::make_shared<HXUserRole>("r1", "one"),
                          std::make_shared<HXUserRole>("r&2", "two")};
  struct Case {
    const char* what;
    std::optional<std::string> tail;
    const char* expected;
  };
  // Places are joined with "|", written %7C, and a "|" inside a place comes out the same way.
  // Commas stay plain and a space becomes %20. Without a mode the URL says walking. An avoid list
  // that is absent adds nothing, while an empty one still adds "avoid=". The vendor's URL drops
  // the roles even when they are given.
  const Case cases[] = {
      {"backend", urlTail(std::nullopt, {"a", "b"}, {"c"}, std::nullopt, std::nullopt),
       "s1/api/distancematrix/all?graphId=g1&origins=a%7Cb&destinations=c&mode=walking"},
      {"empty avoid list", urlTail(std::nullopt, {"a"}, {"c"}, "driving", std::vector<std::string>{}),
       "s1/api/distancematrix/all?graphId=g1&origins=a&destinations=c&mode=driving&avoid="},
      {"avoid list and roles",
       urlTail(std::nullopt, {"1.5,2.5,0"}, {"c d"}, std::nullopt, std::vector<std::string>{"stairs", "ramp"},
               roles),
       "s1/api/distancematrix/"
       "all?graphId=g1&origins=1.5,2.5,0&destinations=c%20d&mode=walking&avoid=stairs,ramp"
       "&appUserRoleIds=r1,r%262"},
      {"vendor: no roles", urlTail(vendorTemplate, {"a|x"}, {"c"}, "transit", std::nullopt, roles),
       "/maps/api/distancematrix/json?key=vk&origins=a%7Cx&destinations=c&mode=transit"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.tail, std::optional<std::string>(c.expected)) << c.what;

  // The graph id is escaped too. Unescaped, "g&1=x" would end the graphId value after the g and
  // add a parameter named 1.
  provider->setGraphId("g&1=x");
  EXPECT_EQ(urlTail(std::nullopt, {"a"}, {"c"}, std::nullopt, std::nullopt),
            "s1/api/distancematrix/all?graphId=g%261%3Dx&origins=a&destinations=c&mode=walking");
}

TEST_F(DistanceMatrixTest, OtherTemplatesMustLeadToTheBackend) {
  // A custom template is accepted when it starts at the backend's base URL, and its placeholders
  // are filled in. One on another host yields no URL at all.
  EXPECT_TRUE(urlTail(backend.baseUrl() + "{solutionId}/other?graphId={graphId}&", {"a"}, {"c"}, {}, {}));
  EXPECT_FALSE(urlTail("http://elsewhere.example/{solutionId}?", {"a"}, {"c"}, {}, {}));
}

TEST_F(DistanceMatrixTest, EarlyErrorsArriveBeforeTheCallReturns) {
  struct Case {
    const char* what;
    // Left empty when the provider needs no change, which the loop tests for, since calling an
    // empty std::function throws.
    std::function<void(HXDistanceMatrixProvider&)> setUp;
    std::optional<std::string> urlTemplate;
    Locations origins;
    std::int64_t code;
    const char* logged;
  };
  const auto vendorTemplate = HXDistanceMatrixProvider::googleUrlTemplate();
  // An absent value and an empty one are told apart: no key gives Forbidden and no graph id gives
  // DistanceMatrixNoGraphId, but an empty string for either ends in NoDistanceMatrix.
  const Case cases[] = {
      {"no origins", {}, std::nullopt, {}, HXErrorCode::InvalidParameter, nullptr},
      {"vendor without key",
       [](auto& p) { p.setGoogleApiKey(std::nullopt); },
       vendorTemplate,
       {"a"},
       HXErrorCode::Forbidden,
       "Invalid parameter not satisfying: self.googleApiKey in getDistanceMatrixWithUrl"},
      {"neither graph nor solution",
       [](auto& p) {
         // With both ids gone the graph id's error is expected, which fixes the order of the two
         // checks. The next case removes the solution id alone.
         p.setGraphId(std::nullopt);
         p.setSolutionId(std::nullopt);
       },
       std::nullopt,
       {"a"},
       HXErrorCode::DistanceMatrixNoGraphId,
       "self.graphId"},
      {"no solution",
       [](auto& p) { p.setSolutionId(std::nullopt); },
       std::nullopt,
       {"a"},
       HXErrorCode::DistanceMatrixNoSolutionId,
       "self.solutionId"},
      {"empty key",
       [](auto& p) { p.setGoogleApiKey(""); },
       vendorTemplate,
       {"a"},
       HXErrorCode::NoDistanceMatrix,
       nullptr},
      {"empty graph id",
       [](auto& p) { p.setGraphId(""); },
       std::nullopt,
       {"a"},
       HXErrorCode::NoDistanceMatrix,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new provider for each case, or the ids and keys removed by one case would still be missing
    // in the next.
    provider = std::make_shared<HXDistanceMatrixProvider>();
    provider->setSolutionId("s1");
    provider->setGraphId("g1");
    provider->setGoogleApiKey("vk");
    if (c.setUp) c.setUp(*provider);
    auto outcome = request(c.urlTemplate, c.origins, {"c"});
    // The main loop has not run since the request, so a count of 1 means the completion was called
    // inside it.
    EXPECT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code, c.code);
    if (c.logged) {
      EXPECT_TRUE(platform.logContains(c.logged));
    }
  }
  // No destinations is the same argument error.
  EXPECT_EQ(request(std::nullopt, {"a"}, {})->error->code, HXErrorCode::InvalidParameter);
  // Gives a request started by mistake the time to arrive. Counting straight away could give zero
  // just because it was still on its way.
  platform.settle();
  EXPECT_EQ(backend.requestCount() + vendor.requestCount(), 0u);
}

TEST_F(DistanceMatrixTest, OfflineModeAnswers101010WithoutARequest) {
  offline->store(true);
  // The first entry has no template and takes the backend's route, the second the vendor's. Both
  // must stop at the offline flag.
  for (const auto& urlTemplate :
       {std::optional<std::string>(),
        std::optional<std::string>(HXDistanceMatrixProvider::googleUrlTemplate())}) {
    auto outcome = request(urlTemplate, {"a"}, {"c"});
    // Read without running the main loop, so this error also has to come before the call returns.
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code, HXErrorCode::OfflineNothingCached);
  }
  platform.settle();
  EXPECT_EQ(backend.requestCount() + vendor.requestCount(), 0u);
}

TEST_F(DistanceMatrixTest, AnswersAreHandedOnWhateverTheirStatusThenToTheDelegate) {
  // The HTTP answer is a success and only the status inside the document is NOT_FOUND. That is a
  // result for the caller to judge, not an error.
  backend.answer("GET", "/s1/api/distancematrix/all", LoopbackAnswer::ok(matrixWithStatus("NOT_FOUND")));
  auto delegate = std::make_shared<RecordingMatrixDelegate>();
  provider->setDelegate(delegate);
  auto outcome = fetched(std::nullopt);
  // A second wait is needed because fetched returns as soon as the completion has run, and the
  // delegate is told only after that.
  ASSERT_TRUE(platform.runMainUntil([&] {
    std::lock_guard lock(delegate->mutex);
    return !delegate->results.empty();
  }));
  ASSERT_TRUE(outcome->result);
  EXPECT_FALSE(outcome->error);
  const auto& result = *outcome->result;
  EXPECT_EQ(result.status(), "NOT_FOUND");
  ASSERT_EQ(result.rows().size(), 2u);
  ASSERT_EQ(result.rows()[0]->elements().size(), 1u);
  EXPECT_EQ(result.rows()[0]->elements()[0]->distance()->value(), 1);
  EXPECT_EQ(result.rows()[0]->elements()[0]->duration()->text(), "2 s");
  EXPECT_EQ(result.rows()[1]->elements()[0]->status(), "NOT_FOUND");
  EXPECT_FALSE(result.rows()[1]->elements()[0]->distance());
  // Compares pointers: the delegate gets the very object the completion got, not an equal copy.
  EXPECT_EQ(delegate->results.front(), outcome->result);
  EXPECT_EQ(delegate->providers.front(), provider);
  // Backend requests carry the session token. The vendor test below checks that it is not sent
  // there.
  EXPECT_EQ(backend.requests().at(0).header("Corvella-Session-Token"), "session-1");
}

TEST_F(DistanceMatrixTest, WithoutADelegateTheResultNamesNoProvider) {
  backend.answer("GET", "/s1/api/distancematrix/all", LoopbackAnswer::ok(matrixWithStatus("OK")));
  auto outcome = fetched(std::nullopt);
  ASSERT_TRUE(outcome->result);
  EXPECT_FALSE(outcome->result->provider());
}

TEST_F(DistanceMatrixTest, UnreadableAnswersAndFailedFetchesGive100620WithTheirCause) {
  std::string withoutRows = matrixWithStatus("OK");
  // Renames the key and keeps the length and the syntax, so the text still parses as JSON and the
  // failure comes from the missing rows, not from bad JSON.
  withoutRows.replace(withoutRows.find("\"rows\""), 6, "\"rowz\"");
  struct Case {
    const char* what;
    LoopbackAnswer answer;
    std::int64_t cause;
  };
  // All three cases share the outer code NoDistanceMatrix, and only the underlying error tells
  // them apart: a document of the wrong shape, a text that does not parse, or a failed HTTP
  // exchange.
  const Case cases[] = {
      {"no rows", LoopbackAnswer::ok(withoutRows), platform::JsonMappingError::InvalidData},
      {"not JSON", LoopbackAnswer::ok("<html>", "text/html"), platform::JsonMappingError::BadJSON},
      {"HTTP error", LoopbackAnswer::withStatus(502), HXErrorCode::HTTPError},
  };
  auto delegate = std::make_shared<RecordingMatrixDelegate>();
  provider->setDelegate(delegate);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    backend.answer("GET", "/s1/api/distancematrix/all", c.answer);
    auto outcome = fetched(std::nullopt);
    EXPECT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code, HXErrorCode::NoDistanceMatrix);
    EXPECT_EQ(underlyingCode(*outcome->error), c.cause);
  }
  // Checked once after all three failures: the delegate hears of results only, never of these
  // errors.
  EXPECT_TRUE(delegate->results.empty());
}

TEST_F(DistanceMatrixTest, VendorMatricesComeThroughTheVendorsRequests) {
  vendor.answer("GET", "/maps/api/distancematrix/json", LoopbackAnswer::ok(matrixWithStatus("OK")));
  auto outcome = fetched(HXDistanceMatrixProvider::googleUrlTemplate());
  ASSERT_TRUE(outcome->result);
  EXPECT_EQ(outcome->result->origin_addresses(), (std::vector<std::string>{"a", "b"}));
  const auto request = vendor.requests().at(0);
  EXPECT_EQ(request.target, "/maps/api/distancematrix/json?key=vk&origins=a%7Cb&destinations=c&mode=walking");
  EXPECT_FALSE(request.header("Corvella-Session-Token"));
}

// Too large a request is cut on its longer side first: 2 x 30 within 25 keeps the 2 and leaves 25
// / 2 = 12, and 7 x 4 becomes 6 x 4. When both sides are long they shrink together, 10 x 10 to 5 x
// 5. A limit of 0 cuts nothing. 60 x 60 within 2000 gives 25 x 25 although 44 x 44 would fit, yet
// 30 x 30 within 10000 stays whole, so a side above 25 is kept when the product fits.
TEST(DistanceMatrixSize, StaysWithinTheLimit) {
  struct Case {
    std::uint64_t origins, destinations, limit, keptOrigins, keptDestinations;
  };
  const Case cases[] = {
      {3, 4, 25, 3, 4},    {10, 10, 25, 5, 5},      {2, 30, 25, 2, 12},     {30, 2, 25, 12, 2},
      {7, 4, 25, 6, 4},    {20, 20, 100, 10, 10},   {5, 5, 25, 5, 5},       {1, 100, 25, 1, 25},
      {40, 40, 0, 40, 40}, {30, 30, 10000, 30, 30}, {60, 60, 2000, 25, 25},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HXDistanceMatrixProvider::matrixSizeWithinLimit(c.origins, c.destinations, c.limit),
              std::make_pair(c.keptOrigins, c.keptDestinations))
        << c.origins << " x " << c.destinations << " within " << c.limit;
  }
}

}  // namespace
