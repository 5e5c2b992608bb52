// The map vendor's web requests: one at a time, spaced in time under the manual clock,
// repeated while the vendor says its query limit is exceeded, with the key added only
// where the URL has none and none of the SDK's own headers.
#include <gtest/gtest.h>

#include <condition_variable>

#include "Private/routing/online/HXGoogleApiDataProvider.h"
#include "platform/runtime/application.h"
#include "tests/routing/support/routing_requests_fixture.h"

using namespace corvella;
using corvella::testing::LoopbackAnswer;
using corvella::testing::RecordedRequest;

namespace {

using namespace std::chrono_literals;

constexpr auto kNoRequestWithin = 300ms;

struct JsonOutcome {
  std::optional<nlohmann::json> object;
  std::optional<HXError> error;
};

class GoogleApiDataProviderTest : public corvella::testing::RoutingRequestsTest {
 protected:
  void SetUp() override {
    RoutingRequestsTest::SetUp();
    start = platform.clock().monotonicNow();
    // The vendor answers in turn; each request is stamped with the (manual) time it arrived.
    vendor.answer("GET", "/json", [this](const RecordedRequest&) {
      std::lock_guard lock(mutex);
      arrivals.push_back(platform.clock().monotonicNow() - start);
      arrived.notify_all();
      std::string body = answers.empty() ? R"({"status":"OK"})" : answers.front();
      if (answers.size() > 1) answers.erase(answers.begin());
      return LoopbackAnswer::ok(body);
    });
  }

  void answerInTurn(std::vector<std::string> bodies) {
    std::lock_guard lock(mutex);
    answers = std::move(bodies);
  }

  std::shared_ptr<std::optional<JsonOutcome>> fetch(const std::string& pathAndQuery = "/json?a=1") {
    auto outcome = std::make_shared<std::optional<JsonOutcome>>();
    HXGoogleApiDataProvider::dataWithContentsOfURL(
        vendor.url(pathAndQuery), [this, outcome](auto object, auto error, auto) {
          std::lock_guard lock(mutex);
          EXPECT_FALSE(outcome->has_value()) << "a second completion";
          *outcome = JsonOutcome{std::move(object), std::move(error)};
        });
    return outcome;
  }

  bool finished(const std::shared_ptr<std::optional<JsonOutcome>>& outcome) {
    return platform.runMainUntil([&] {
      std::lock_guard lock(mutex);
      return outcome->has_value();
    });
  }

  // Expects request number `count` not to leave now, then to arrive once time has moved
  // by `wait`, at exactly that moment.
  void expectNextAfter(std::size_t count, platform::Duration wait) {
    EXPECT_FALSE(vendor.waitForRequests(count, kNoRequestWithin)) << "request " << count << " left early";
    platform.advance(wait);
    ASSERT_TRUE(vendor.waitForRequests(count));
    EXPECT_EQ(arrivalAt(count - 1), platform.clock().monotonicNow() - start);
  }

  // The time request `index` was stamped with; the server counts a request before its
  // handler stamps it, so this waits (boundedly) for the stamp.
  platform::Duration arrivalAt(std::size_t index) {
    std::unique_lock lock(mutex);
    arrived.wait_for(lock, std::chrono::seconds(20), [&] { return index < arrivals.size(); });
    return index < arrivals.size() ? arrivals[index] : platform::Duration::max();
  }

  platform::MonoTime start;
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<platform::Duration> arrivals;
  std::vector<std::string> answers;
};

TEST_F(GoogleApiDataProviderTest, RequestsLeaveSpacedOneAfterAnother) {
  fetch();  // the first of the process leaves at once
  ASSERT_TRUE(vendor.waitForRequests(1));
  EXPECT_EQ(arrivalAt(0), platform::Duration::zero());

  platform.advance(40ms);  // queued 0.04 s after the send: waits a further 0.06 s
  fetch();
  expectNextAfter(2, 60ms);

  fetch();  // two queued at the same moment leave 0.1 s apart
  fetch();
  expectNextAfter(3, 100ms);
  expectNextAfter(4, 100ms);
}

TEST_F(GoogleApiDataProviderTest, OverQueryLimitRepeatsTwiceTwoSecondsApartThenDelivers) {
  const std::string overLimit = R"({"status":"OVER_QUERY_LIMIT"})";
  answerInTurn({overLimit, overLimit, overLimit, R"({"status":"OK"})"});
  auto outcome = fetch();
  ASSERT_TRUE(vendor.waitForRequests(1));
  expectNextAfter(2, 2s);
  expectNextAfter(3, 2s);
  ASSERT_TRUE(finished(outcome));
  ASSERT_TRUE(outcome->value().object);
  EXPECT_EQ((*outcome->value().object)["status"], "OVER_QUERY_LIMIT");  // the third answer, whatever it says
  EXPECT_FALSE(vendor.waitForRequests(4, kNoRequestWithin));

  // The last answer still said OVER_QUERY_LIMIT: the next request waits 2 s.
  auto next = fetch();
  expectNextAfter(4, 2s);
  ASSERT_TRUE(finished(next));
  // That one said OK: back to 0.1 s.
  fetch();
  expectNextAfter(5, 100ms);
}

TEST_F(GoogleApiDataProviderTest, KeyIsAddedOnlyWhereTheUrlHasNone) {
  struct Case {
    const char* pathAndQuery;
    const char* sentQuery;
  };
  const Case cases[] = {
      {"/json?a=1", "a=1&key=ENTRY-KEY"},
      {"/json", "key=ENTRY-KEY"},
      {"/json?key=own&a=1", "key=own&a=1"},
      {"/json?key=&a=1", "key=&a=1&key=ENTRY-KEY"},
  };
  std::size_t count = 0;
  for (const auto& c : cases) {
    HXGoogleApiDataProvider::resetRequestHistory();
    auto outcome = fetch(c.pathAndQuery);
    ASSERT_TRUE(finished(outcome));
    ASSERT_TRUE(vendor.waitForRequests(++count));
    EXPECT_EQ(vendor.requests().back().target, std::string("/json?") + c.sentQuery) << c.pathAndQuery;
  }
}

TEST_F(GoogleApiDataProviderTest, SendsTheBundleIdentifierAndNoneOfTheSdksHeaders) {
  auto info = platform::Application::shared().info();
  info.bundleIdentifier = "com.example.wayfinder";
  platform::Application::shared().setInfo(info);
  auto outcome = fetch();
  ASSERT_TRUE(finished(outcome));
  const auto request = vendor.requests().at(0);
  EXPECT_EQ(request.header("X-Ios-Bundle-Identifier"), "com.example.wayfinder");
  for (const char* name : {"Corvella-Session-Token", "Authorization", "Corvella-SDK-Version"})
    EXPECT_FALSE(request.header(name)) << name;
}

TEST_F(GoogleApiDataProviderTest, AnswersThatAreNotJsonComeWithTheReadersError) {
  vendor.answer("GET", "/text", LoopbackAnswer::ok("not json", "text/plain"));
  auto outcome = fetch("/text");
  ASSERT_TRUE(finished(outcome));
  EXPECT_FALSE(outcome->value().object);
  ASSERT_TRUE(outcome->value().error);
  EXPECT_EQ(outcome->value().error->code, platform::JsonMappingError::BadJSON);
}

TEST_F(GoogleApiDataProviderTest, OfflineModeSendsNothing) {
  offline->store(true);
  auto outcome = fetch();
  ASSERT_TRUE(finished(outcome));
  ASSERT_TRUE(outcome->value().error);
  EXPECT_EQ(outcome->value().error->code, HXErrorCode::OfflineNothingCached);
  EXPECT_EQ(vendor.requestCount(), 0u);
}

}  // namespace
