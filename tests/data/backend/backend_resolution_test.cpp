// Choosing the fastest regional backend among loopback servers.
#include <gtest/gtest.h>

#include <future>

#include "platform/dispatch/main_loop.h"
#include "tests/data/backend/session_test_support.h"
#include "tests/data/services/test_services.h"

using namespace corvella;

using corvella::testing::LoopbackAnswer;
using corvella::testing::LoopbackGate;
using corvella::testing::LoopbackServer;

namespace {

// An answer held back until the gate opens: the order in which backends answer is the
// test's to decide, whatever the load on the machine.
LoopbackAnswer heldBack(int status, const std::shared_ptr<LoopbackGate>& gate) {
  auto answer = LoopbackAnswer::withStatus(status);
  // The test keeps the same gate, so opening it there releases this answer on the server.
  answer.gate = gate;
  return answer;
}

std::string withoutSlash(std::string url) {
  if (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

class BackendResolutionTest : public SessionTest {
 protected:
  LoopbackServer slow, fast, missing;
};

TEST_F(BackendResolutionTest, TheFastestAnswerWinsAndAFailedOneNever) {
  // The three answers cover a success held at the gate, a success at once and a failure at once.
  // The 204 also shows that a probe succeeds with a status other than 200.
  auto slowGate = std::make_shared<LoopbackGate>();
  slow.answer("GET", "/", heldBack(200, slowGate));
  fast.answer("GET", "/", LoopbackAnswer::withStatus(204));
  missing.answer("GET", "/", LoopbackAnswer::withStatus(404));
  auto api = makeApi();
  api->setKnownBackends(std::vector<std::string>{slow.baseUrl(), fast.baseUrl(), missing.baseUrl()});
  api->resolveBackendUrl();
  auto resolver = api->apiBackendResolver();
  // True once the resolver holds a response time for each server named. No result, or a result
  // without a time, counts as not answered yet, so this can be polled from the start.
  const auto answered = [&](const std::vector<LoopbackServer*>& servers) {
    for (auto* server : servers) {
      auto result = resolver->resultForBackend(server->baseUrl());
      if (!result || !result->responseTime) return false;
    }
    return true;
  };
  // Both quick answers must be in before the gate opens. That makes the slow backend's time the
  // longest of the three, and the 404 has had its chance to win.
  ASSERT_TRUE(platform.runMainUntil([&] { return answered({&fast, &missing}); }));
  slowGate->open();  // the slow backend answers only after the others
  ASSERT_TRUE(platform.runMainUntil([&] { return answered({&slow, &fast, &missing}); }));
  EXPECT_EQ(api->currentBaseUrl(), fast.baseUrl());
  EXPECT_EQ(defaults().string("cr-baseurl"), fast.baseUrl());
  // A failed probe gets a time as well, the largest double. So it counts as answered, yet no
  // shorter time can lose to it.
  EXPECT_EQ(resolver->resultForBackend(missing.baseUrl())->responseTime, std::numeric_limits<double>::max());
  EXPECT_TRUE(errorsToldToDelegate().empty()) << "a probe's 404 says nothing about the API key";
  EXPECT_EQ(defaults().stringArray("cr-knownbackends"),
            (std::vector<std::string>{slow.baseUrl(), fast.baseUrl(), missing.baseUrl()}));
}

TEST_F(BackendResolutionTest, NothingIsProbedUntilTheResolutionIsAskedFor) {
  fast.answer("GET", "/", LoopbackAnswer::withStatus(200));
  // The shared instance is fetched before the drain, so that any work it put on the main queue
  // would be counted there.
  HXCRAPI::sharedInstance();
  EXPECT_EQ(corvella::platform::MainLoop::instance().drain(), 0u) << "the shared instance queues no work";
  auto api = makeApi();
  api->setKnownBackends(std::vector<std::string>{fast.baseUrl()});
  api->scheduleBackendResolution();
  EXPECT_EQ(fast.requestCount(), 0u) << "the resolution runs on a later turn of main";
  ASSERT_TRUE(platform.runMainUntil([&] { return api->currentBaseUrl() == fast.baseUrl(); }));
  EXPECT_EQ(fast.requestCount(), 1u);
}

TEST_F(BackendResolutionTest, ABackendDroppedFromANewerListIsNoLongerChosen) {
  fast.answer("GET", "/", LoopbackAnswer::withStatus(200));
  auto slowGate = std::make_shared<LoopbackGate>();
  slow.answer("GET", "/", heldBack(200, slowGate));
  auto api = makeApi();
  api->setKnownBackends(std::vector<std::string>{fast.baseUrl(), slow.baseUrl()});
  api->resolveBackendUrl();
  ASSERT_TRUE(platform.runMainUntil([&] { return api->currentBaseUrl() == fast.baseUrl(); }));
  slowGate->open();
  // The request reaches the server while its answer is still held, so the count alone would not
  // show that the answer was recorded. Only with the time in place does the next check prove that
  // a later answer leaves the choice alone.
  ASSERT_TRUE(platform.runMainUntil([&] {
    return slow.requestCount() == 1 &&
           api->apiBackendResolver()->resultForBackend(slow.baseUrl())->responseTime;
  }));
  ASSERT_EQ(api->currentBaseUrl(), fast.baseUrl());

  // The new list lacks the current choice, so the second resolution has to move to the slow
  // backend although the other one answered first before.
  api->setKnownBackends(std::vector<std::string>{slow.baseUrl()});
  api->resolveBackendUrl();
  ASSERT_TRUE(platform.runMainUntil([&] { return api->currentBaseUrl() == slow.baseUrl(); }));
  EXPECT_EQ(fast.requestCount(), 1u) << "the dropped backend is not probed again";
  EXPECT_FALSE(api->apiBackendResolver()->resultForBackend(fast.baseUrl()));
}

TEST_F(BackendResolutionTest, FirstRunTakesTheGatewaysListAndKeepsItForTheNextStart) {
  fast.answer("GET", "/", LoopbackAnswer::withStatus(200));
  // Two of the five entries are kept. The others fall out for a foreign domain, for plain http on
  // the service's domain, and for a host that merely begins with the service's name: its domain is
  // really evil.example.
  auto list = LoopbackAnswer::ok(
      nlohmann::json{{"backendUrls",
                      {fast.baseUrl(), "https://api-eu.corvella.example", "https://evil.example",
                       "http://api-x.corvella.example", "https://api.corvella.example.evil.example"}}}
          .dump());
  // The delay makes the wait for the gateway a real one: the list is read right after
  // resolveBackendUrl() returns, with no main-queue turn between.
  list.delay = std::chrono::milliseconds(20);
  gateway.answer("GET", "/api", list);
  auto api = makeApi();
  // Waits on the main thread for the gateway: its answer needs no main-queue turn.
  api->resolveBackendUrl();
  const std::vector<std::string> accepted{fast.baseUrl(), "https://api-eu.corvella.example"};
  EXPECT_EQ(api->knownBackends(), accepted);
  EXPECT_EQ(defaults().stringArray("cr-knownbackends"), accepted) << "kept for the next start";
  ASSERT_TRUE(platform.runMainUntil([&] { return api->currentBaseUrl() == fast.baseUrl(); }));

  // The next start reads the stored list and does not ask the gateway again.
  auto next = makeApi();
  EXPECT_EQ(next->knownBackends(), accepted);
  EXPECT_EQ(gateway.requestsTo("/api").size(), 1u);
  EXPECT_EQ(next->currentBaseUrl(), fast.baseUrl()) << "the stored choice is where the next start begins";
}

TEST_F(BackendResolutionTest, TheGatewayIsWaitedForAtMostTenSeconds) {
  auto gate = std::make_shared<LoopbackGate>();
  auto held = LoopbackAnswer::ok(nlohmann::json{{"backendUrls", {fast.baseUrl()}}}.dump());
  held.gate = gate;
  gateway.answer("GET", "/api", held);
  // With one regional URL configured, the fallback list checked below has two entries: the
  // gateway's own base URL and this one.
  corvella::testing::installServices([](HXServices& services) {
    services.backend.endpoints.regionalApiUrls = {"https://api-eu.corvella.example/"};
  });

  // The call blocks until it has a list, so it runs on a thread of its own while this one moves
  // the clock.
  auto list = std::async(std::launch::async, [] { return HXCRAPI::defaultBackendUrls(); });
  ASSERT_TRUE(gateway.waitForRequests(1));
  // The clock may move only after the call has begun its timed wait. An earlier advance would pass
  // before the deadline was set and would not count towards the ten seconds.
  ASSERT_TRUE(platform.runMainUntil([&] { return platform.clock().timedWaiterCount() > 0; }));
  platform.clock().advance(std::chrono::seconds(9));
  // At 9 seconds the call must still be waiting; the next advance makes it 10. A wait of zero only
  // looks at the future and costs no real time.
  EXPECT_EQ(list.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  platform.clock().advance(std::chrono::seconds(1));
  EXPECT_EQ(list.get(), (std::vector<std::string>{gateway.baseUrl(), "https://api-eu.corvella.example/"}))
      << "the built-in backends";

  // The late answer changes nothing now, but the next start finds it stored.
  gate->open();
  ASSERT_TRUE(platform.runMainUntil([&] { return defaults().stringArray("cr-knownbackends").has_value(); }));
  EXPECT_EQ(defaults().stringArray("cr-knownbackends"), std::vector<std::string>{fast.baseUrl()});
}

TEST_F(BackendResolutionTest, AGatewayAnswerWithoutAListLeavesNone) {
  // The bodies fail at three depths: no JSON, JSON that is not an object, and an object without
  // the list. Each gives nullopt, which is not the same as an empty list.
  for (const char* body : {"not json", "[1]", R"({"other":1})"}) {
    gateway.answer("GET", "/api", LoopbackAnswer::ok(body));
    EXPECT_EQ(HXCRAPI::defaultBackendUrls(), std::nullopt) << body;
  }
  // A string stored where a list belongs reads as no list, and the gateway's last answer offers
  // none either.
  defaults().set("cr-knownbackends", "not a list");
  auto api = makeApi();
  EXPECT_EQ(api->knownBackends(), std::nullopt);
  api->resolveBackendUrl();  // nothing to probe
  EXPECT_FALSE(api->apiBackendResolver()->backendUrl());
}

TEST_F(BackendResolutionTest, OfflineOnlyStoresTheCurrentUrlAndAFixedUrlIsLeftAlone) {
  state->offline = true;
  auto api = makeApi();
  api->setCurrentBaseUrl(fast.baseUrl());
  api->resolveBackendUrl();
  EXPECT_EQ(defaults().string("cr-baseurl"), fast.baseUrl());
  EXPECT_EQ(gateway.requestCount() + fast.requestCount(), 0u);
  state->offline = false;

  // Clears what the offline half stored, so that the last check can show that the object with the
  // fixed URL wrote nothing.
  defaults().remove("cr-baseurl");
  // The variable is set before the object is made, and without the slash that the server's base
  // URL ends in.
  environment.env().set("CORVELLA_API", withoutSlash(slow.baseUrl()));
  auto fixed = std::make_shared<HXCRAPI>();
  fixed->resolveBackendUrl();
  fixed->setKnownBackends(std::vector<std::string>{fast.baseUrl()});
  // Queued work gets its turn before the counts are read; otherwise zero requests would prove
  // nothing.
  EXPECT_TRUE(platform.settle());
  EXPECT_EQ(fast.requestCount() + slow.requestCount(), 0u);
  EXPECT_FALSE(defaults().contains("cr-baseurl"));
}

}  // namespace
