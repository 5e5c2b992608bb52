// Opening a session at a loopback gateway.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "platform/dispatch/dispatch_queue.h"
#include "tests/data/backend/session_test_support.h"

using namespace corvella;

using corvella::testing::LoopbackAnswer;
using corvella::testing::LoopbackGate;

namespace {

// The tests set the gateway's answer first, then refresh, then read the outcome from `api`, since
// the completion itself passes no result. The platform's main queue runs only when a test runs it,
// so the state between a call and its completion can be checked.
class SessionRefreshTest : public SessionTest {
 protected:
  void SetUp() override {
    // The base part comes first: it installs the services with the key "KEY" and the gateway as
    // production backend, which the new object works from.
    SessionTest::SetUp();
    api = makeApi();
    api->setCurrentBaseUrl(gateway.baseUrl());
  }
  // Refreshes and waits on the main queue for the completion.
  void refresh() {
    // Counted rather than flagged: after the first run the platform is settled, so a second
    // completion for the same refresh would make this 2 and fail the last check.
    int runs = 0;
    api->refreshSessionWithCompletion([&runs] { ++runs; });
    ASSERT_TRUE(platform.runMainUntil([&] { return runs > 0; }));
    EXPECT_TRUE(platform.settle());
    EXPECT_EQ(runs, 1);
  }
  // The key is part of the path. "KEY" is what the base fixture's services return, so a test that
  // installs another key has to set a route of its own, such as "/NEW/api".
  void answer(LoopbackAnswer a) { gateway.answer("GET", "/KEY/api", std::move(a)); }
  // A local token has the form of a UUID text in upper case: 36 characters, a dash at index 8, no
  // lower-case letter. The length is tested first, so index 8 exists when it is read;
  // "server-token" has 12 characters and fails there.
  static bool isLocalToken(const std::string& token) {
    return token.size() == 36 && token[8] == '-' && token == [&] {
      std::string upper = token;
      for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return upper;
    }();
  }

  std::shared_ptr<HXCRAPI> api;
};

TEST_F(SessionRefreshTest, ATokenFromTheGatewayOpensTheSession) {
  answer(LoopbackAnswer::ok(R"({"sessionToken":"server-token","authRequired":false})"));
  refresh();
  EXPECT_EQ(api->sessionToken(), "server-token");
  EXPECT_TRUE(api->apiKeyValid());
  // A valid key is stored as no entry at all; only a refusal writes one, as `false`.
  EXPECT_FALSE(defaults().contains("cr-apikeyvalid-KEY"));
  EXPECT_EQ(api->sessionTokenRefreshError(), std::nullopt);
  EXPECT_TRUE(api->isAuthorised());
}

// The cases run in order on one `api`, so each error must be that of the latest refresh: the -1 of
// the oversized number gives way to HTTPError for the 500. From the second case on, a local token
// may already be there, and the check is that a failed refresh does not take it away.
TEST_F(SessionRefreshTest, OutcomesWithoutAServerTokenStillLeaveALocalOne) {
  struct Case {
    const char* name;
    LoopbackAnswer answer;
    // Empty where the refresh counts as a success although the token had to be made locally.
    std::optional<std::int64_t> error;
  };
  LoopbackAnswer dropped;
  dropped.dropConnection = true;
  const Case cases[] = {
      {"no token", LoopbackAnswer::ok(R"({"authRequired":false})"), std::nullopt},
      {"not JSON", LoopbackAnswer::ok("<html>"), -1},
      // JSON, but no object: no details, and an error rather than a refresh that ends
      // with neither.
      {"a list", LoopbackAnswer::ok("[]"), -1},
      {"null", LoopbackAnswer::ok("null"), -1},
      {"a text", LoopbackAnswer::ok(R"("text")"), -1},
      {"a number beyond a double", LoopbackAnswer::ok(R"({"sessionToken": "T", "n": 1e400})"), -1},
      {"server error", LoopbackAnswer::withStatus(500), HXErrorCode::HTTPError},
      {"no answer", dropped, HXURLError::NetworkConnectionLost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.answer);
    refresh();
    EXPECT_TRUE(isLocalToken(api->sessionToken())) << api->sessionToken();
    EXPECT_TRUE(api->apiKeyValid());
    // Only the code is compared, and the conditional keeps "no error" apart from an error with any
    // code.
    EXPECT_EQ(
        api->sessionTokenRefreshError() ? std::optional(api->sessionTokenRefreshError()->code) : std::nullopt,
        c.error);
  }
}

TEST_F(SessionRefreshTest, ARefusedKeyIsRememberedAndLosesItsSession) {
  // A session is opened first, so that the empty token after the 403 shows that it was cleared and
  // not merely never set.
  answer(LoopbackAnswer::ok(R"({"sessionToken":"old-session"})"));
  refresh();
  answer(LoopbackAnswer::withStatus(403));
  refresh();
  EXPECT_FALSE(api->apiKeyValid());
  EXPECT_EQ(defaults().boolean("cr-apikeyvalid-KEY"), false);
  EXPECT_EQ(api->sessionTokenRefreshError()->code, HXErrorCode::Forbidden);
  EXPECT_EQ(api->sessionToken(), "") << "no request goes out with a session of another key";

  // The next start of the application knows before any request.
  EXPECT_FALSE(makeApi()->apiKeyValid());

  // A refusal is not final: the next refresh still asks the gateway, and a success removes the
  // stored entry again.
  answer(LoopbackAnswer::ok(R"({"sessionToken":"new-session"})"));
  refresh();
  EXPECT_TRUE(api->apiKeyValid());
  EXPECT_FALSE(defaults().contains("cr-apikeyvalid-KEY"));
  EXPECT_EQ(api->sessionToken(), "new-session");
}

// After the gateway refused one key, the application switches to another: its requests
// wait for the new key's session instead of failing with the old key's refusal.
TEST_F(SessionRefreshTest, AKeyChangeAfterARefusalWaitsForTheNewKeysSession) {
  // The process-wide object is the one requests wait on.
  api = HXCRAPI::sharedInstance();
  // The base fixture turned the fixed URL on for this object, so it is turned off before the
  // gateway's URL is set.
  api->setUseFixedBackendUrl(false);
  api->setCurrentBaseUrl(gateway.baseUrl());
  answer(LoopbackAnswer::withStatus(403));
  refresh();
  ASSERT_EQ(api->sessionTokenRefreshError()->code, HXErrorCode::Forbidden);

  // A copy of the installed services with only the key changed, so the loopback endpoints and the
  // offline switch stay as they were.
  HXServices changed = *HXServices::current();
  changed.entryClass.apiKey = [] { return std::optional<std::string>("NEW"); };
  HXServices::install(std::move(changed));
  // The gate holds back the new key's answer, which keeps the session pending for as long as the
  // test needs.
  auto gate = std::make_shared<LoopbackGate>();
  auto held = LoopbackAnswer::ok(R"({"sessionToken":"new-session"})");
  held.gate = gate;
  gateway.answer("GET", "/NEW/api", held);
  gateway.answer("GET", "/NEW/data", LoopbackAnswer::ok("content"));
  std::atomic<int> refreshed{0};
  api->refreshSessionWithCompletion([&] { ++refreshed; });
  // Checked before the main queue runs and with the gate still closed, so it is the call itself
  // that clears the old error and token.
  EXPECT_EQ(api->sessionTokenRefreshError(), std::nullopt) << "the old key's refusal is gone";
  EXPECT_EQ(api->sessionToken(), "");

  // The data completion may run on another thread. It fills both results under the lock and sets
  // `answered` last, so a reader that sees the flag and then takes the lock finds them complete.
  std::mutex resultMutex;
  std::optional<std::string> body;
  std::optional<HXError> failure;
  std::atomic<bool> answered{false};
  // Started off the main thread, so that a wait inside the call cannot keep the test from running
  // the main queue below.
  corvella::platform::DispatchQueue::global().async([&] {
    HXDataProvider::dataWithContentsOfURL(
        gateway.url("/NEW/data"), std::nullopt, std::nullopt, /*waitForSessionToken=*/true,
        [&](std::optional<HXDataProvider::Bytes> data, std::optional<HXError> error, auto) {
          std::lock_guard lock(resultMutex);
          if (data) body = std::string(data->begin(), data->end());
          failure = error;
          answered = true;
        });
  });
  ASSERT_TRUE(gateway.waitForRequests(2));  // the refusal and the new key's refresh
  EXPECT_FALSE(answered) << "the request waits for the new session";
  gate->open();
  ASSERT_TRUE(platform.runMainUntil([&] { return refreshed == 1 && answered; }));
  EXPECT_TRUE(platform.settle());
  std::lock_guard lock(resultMutex);
  EXPECT_EQ(failure, std::nullopt);
  EXPECT_EQ(body, "content");
  const auto sent = gateway.requestsTo("/NEW/data");
  ASSERT_EQ(sent.size(), 1u);
  // The firmest proof of the wait: this token exists only in the answer that the gate held back,
  // so the request was put together after the gate opened.
  EXPECT_EQ(sent[0].header("Corvella-Session-Token"), "new-session");

  // The shared object outlives the test. Without these three calls, later tests in the process
  // would find its session, its error or the loopback URL in use.
  api->setSessionToken("");
  api->setSessionTokenRefreshError(std::nullopt);
  api->setUseFixedBackendUrl(true);
}

// A refresh that a later one replaced (the key changed while it was under way) leaves no
// trace: its answer neither sets the session nor marks the new key as refused.
TEST_F(SessionRefreshTest, TheAnswerToAReplacedRefreshIsDropped) {
  auto oldGate = std::make_shared<LoopbackGate>();
  auto refused = LoopbackAnswer::withStatus(403);
  refused.gate = oldGate;
  answer(refused);
  api->refreshSessionWithCompletion([] {});
  // The first request must have reached the gateway under the old key before the key changes;
  // otherwise there would be no old answer to drop.
  ASSERT_TRUE(gateway.waitForRequests(1));

  HXServices changed = *HXServices::current();
  changed.entryClass.apiKey = [] { return std::optional<std::string>("NEW"); };
  HXServices::install(std::move(changed));
  gateway.answer("GET", "/NEW/api", LoopbackAnswer::ok(R"({"sessionToken":"new-session"})"));
  int refreshed = 0;
  api->refreshSessionWithCompletion([&] { ++refreshed; });
  ASSERT_TRUE(platform.runMainUntil([&] { return refreshed == 1; }));
  // Opened only after the second refresh has completed, so the 403 arrives last and would
  // overwrite the new session if it were taken. Settling then lets it come through before the
  // checks.
  oldGate->open();
  EXPECT_TRUE(platform.settle());
  EXPECT_EQ(api->sessionToken(), "new-session");
  EXPECT_EQ(api->sessionTokenRefreshError(), std::nullopt);
  EXPECT_TRUE(api->apiKeyValid());
}

// A key of "." or ".." would reach the gateway's parent path without any key: nothing
// goes out, and the refresh ends with the transport's refusal.
TEST_F(SessionRefreshTest, DotSegmentKeysSendNothing) {
  // Catches any path without a route. "/./api" and "/../api" both normalise to "/api", so a
  // request that did go out would be counted and would bring the token "wrong".
  gateway.answerUnrouted([](const auto&) { return LoopbackAnswer::ok(R"({"sessionToken":"wrong"})"); });
  for (const char* key : {".", ".."}) {
    SCOPED_TRACE(key);
    HXServices changed = *HXServices::current();
    // Capturing the pointer is enough, as it points to a string literal, which lives as long as
    // the program.
    changed.entryClass.apiKey = [key] { return std::optional<std::string>(key); };
    HXServices::install(std::move(changed));
    refresh();
    EXPECT_EQ(gateway.requestCount(), 0u);
    ASSERT_TRUE(api->sessionTokenRefreshError());
    EXPECT_EQ(api->sessionTokenRefreshError()->domain, HXURLErrorDomain);
    EXPECT_NE(api->sessionToken(), "wrong");
  }
}

TEST_F(SessionRefreshTest, ALaterRefreshTakesThePlaceOfThePendingCompletion) {
  auto gate = std::make_shared<LoopbackGate>();
  auto held = LoopbackAnswer::ok(R"({"sessionToken":"T"})");
  held.gate = gate;
  answer(held);
  int first = 0, second = 0;
  api->refreshSessionWithCompletion([&] { ++first; });
  api->refreshSessionWithCompletion([&] { ++second; });
  // Both requests go out, and both answers wait at the one gate, so neither refresh can finish
  // before the second has taken over.
  ASSERT_TRUE(gateway.waitForRequests(2));
  gate->open();
  ASSERT_TRUE(platform.runMainUntil([&] { return second == 1; }));
  EXPECT_TRUE(platform.settle());
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(SessionRefreshTest, OfflineMakesALocalSessionOnTheCallersThread) {
  state->offline = true;
  int runs = 0;
  // The main queue is not run here, so a count of 1 right after the call means the completion ran
  // inside it.
  api->refreshSessionWithCompletion([&] { ++runs; });
  EXPECT_EQ(runs, 1) << "before the call returns";
  EXPECT_TRUE(isLocalToken(api->sessionToken()));
  EXPECT_EQ(gateway.requestCount(), 0u);

  // The token from the first half is cleared, or the last check would find that one. The
  // completion still runs for an invalid key, which raises the count to 2.
  api->setSessionToken("");
  api->setApiKeyValid(false);
  api->refreshSessionWithCompletion([&] { ++runs; });
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(api->sessionToken(), "") << "an invalid key gets no local session";
}

TEST_F(SessionRefreshTest, AuthorisationRequiredNeedsAnAccessToken) {
  answer(LoopbackAnswer::ok(R"({"sessionToken":"T","authRequired":true})"));
  refresh();
  EXPECT_FALSE(api->isAuthorised());
  // The access token alone is enough; no second refresh is needed.
  api->setAccessToken("user-token");
  EXPECT_TRUE(api->isAuthorised());
}

TEST_F(SessionRefreshTest, ANewListOfBackendsIsStoredAndProbedAtOnce) {
  corvella::testing::LoopbackServer regional;
  regional.answer("GET", "/", LoopbackAnswer::withStatus(200));
  // The known list starts with the gateway alone, so the list in the answer differs from it and
  // sets off a probe.
  api->setKnownBackends(std::vector<std::string>{gateway.baseUrl()});
  // The pairs that begin with a text become an object, and the one-element braces an array:
  // `"backendUrls": [url]`.
  const auto body = nlohmann::json{{"sessionToken", "T"}, {"backendUrls", {regional.baseUrl()}}}.dump();
  answer(LoopbackAnswer::ok(body));
  refresh();
  EXPECT_EQ(defaults().stringArray("cr-knownbackends"), std::vector<std::string>{regional.baseUrl()});
  // The switch may come after the refresh has completed, so the main queue is run until the probed
  // backend is in use.
  ASSERT_TRUE(platform.runMainUntil([&] { return api->currentBaseUrl() == regional.baseUrl(); }));

  // The same list again (now from the chosen backend's gateway): no new resolution.
  regional.answer("GET", "/KEY/api", LoopbackAnswer::ok(body));
  refresh();
  EXPECT_EQ(regional.requestsTo("/KEY/api").size(), 1u);
  // Still the one probe from the first refresh. `refresh()` settles the platform before this
  // count, so a second probe would show.
  EXPECT_EQ(regional.requestsTo("/").size(), 1u);
}

}  // namespace
