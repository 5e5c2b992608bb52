// The beacon provider against a loopback HTTP server standing in for the backend's beacons
// interface: the request of ids (cached ones included) and when it is skipped, the caches
// the delegate hears, the whole list fetched once, the percent-encoding of ids and client
// id, failed fetches reaching the delegate, and the beacon record read from JSON.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Private/data/backend/HXCRAPI.h"
#include "Public/data/positioning/HXBeaconProvider.h"
#include "Public/data/text/HXDateText.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

// What the delegate heard: "ready A,B" or "failed <code>".
class RecordingBeaconDelegate : public HXBeaconProviderDelegate {
 public:
  // A beacon without an id is written as "?". An empty list gives "ready " with the trailing
  // space, which the test of the whole list relies on.
  void onBeaconsReady(const std::vector<std::shared_ptr<HXBeacon>>& beacons) override {
    std::string ids;
    for (const auto& beacon : beacons) ids += (ids.empty() ? "" : ",") + beacon->beaconId().value_or("?");
    add("ready " + ids);
  }
  void onBeaconsFailed(const HXError& error) override { add("failed " + std::to_string(error.code)); }

  // Gives a copy made under the lock, so a test can poll and compare it while further events are
  // being added.
  std::vector<std::string> heard() const {
    std::lock_guard lock(mutex_);
    return heard_;
  }

 private:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    heard_.push_back(std::move(event));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> heard_;
};

// Gives the backend's answer for these ids: a JSON array with one object per id, in the order
// given, and "[]" for no ids.
std::string beaconsBody(const std::vector<std::string>& ids) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& id : ids) list.push_back({{"id", id}, {"floor", 1}});
  return list.dump();
}

class BeaconProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The API object is shared by the whole process. Its address is saved here and put back in
    // TearDown, or later tests would send their requests to a loopback server that no longer
    // exists.
    previousBaseUrl = HXCRAPI::baseUrl();
    api->setUseFixedBackendUrl(false);
    api->setCurrentBaseUrl(server.baseUrl());
    provider.setDelegate(delegate);
  }
  void TearDown() override { api->setCurrentBaseUrl(previousBaseUrl); }

  // Waits until the delegate heard `count` results and gives them.
  std::vector<std::string> heard(std::size_t count) { return heard(count, *delegate); }
  // Waits for at least count results and then settles, so that a result too many appears in the
  // returned list and fails the comparison. The recorder is a parameter because one test uses a
  // delegate of its own.
  std::vector<std::string> heard(std::size_t count, const RecordingBeaconDelegate& recorder) {
    EXPECT_TRUE(platform.runMainUntil([&] { return recorder.heard().size() >= count; }));
    EXPECT_TRUE(platform.settle());
    return recorder.heard();
  }
  // The targets are kept as they came over the wire, with path and query still encoded, in the
  // order of the requests.
  std::vector<std::string> targets() const {
    std::vector<std::string> all;
    for (const auto& request : server.requests()) all.push_back(request.target);
    return all;
  }

  TestPlatform platform;
  LoopbackServer server;
  std::shared_ptr<HXCRAPI> api = HXCRAPI::sharedInstance();
  std::string previousBaseUrl;
  std::shared_ptr<RecordingBeaconDelegate> delegate = std::make_shared<RecordingBeaconDelegate>();
  HXBeaconProvider provider;
};

TEST_F(BeaconProviderTest, IdsAreRequestedCachedOnesTooAndTheDelegateHearsEveryBeaconFetchedById) {
  server.answerInTurn(
      "GET", "/client/api/beacons",
      {LoopbackAnswer::ok(beaconsBody({"A"})), LoopbackAnswer::ok(beaconsBody({"B", "A", "C"}))});
  // The calls are made back to back without waiting. The third can find C in the cache only if the
  // calls are handled in turn, because C first arrives with the answer to the second.
  provider.getBeacons({"A"}, "client");
  provider.getBeacons({"A", "B"}, "client");
  // Only cached ids: no request.
  provider.getBeacons({"C", "A"}, "client");
  // The delegate hears every cached beacon in order of id, not just those asked for: the second
  // answer lists B, A, C, and the third call asks for C and A only.
  EXPECT_EQ(heard(3), (std::vector<std::string>{"ready A", "ready A,B,C", "ready A,B,C"}));
  // A is asked for again in the second request although it is cached, because B is missing. Each
  // id is followed by "&", the last one too.
  EXPECT_EQ(targets(),
            (std::vector<std::string>{"/client/api/beacons?id=A&", "/client/api/beacons?id=A&id=B&"}));
}

TEST_F(BeaconProviderTest, TheWholeListIsFetchedUntilItIsNotEmptyThenServedFromMemory) {
  // The empty first answer is not kept, so the second call asks again. The third is served from
  // memory; the answer with C is there to show up if a third request were made.
  server.answerInTurn("GET", "/client/api/beacons",
                      {LoopbackAnswer::ok("[]"), LoopbackAnswer::ok(beaconsBody({"A", "B"})),
                       LoopbackAnswer::ok(beaconsBody({"C"}))});
  for (int i = 0; i < 3; ++i) provider.getBeacons("client");
  EXPECT_EQ(heard(3), (std::vector<std::string>{"ready ", "ready A,B", "ready A,B"}));
  EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(BeaconProviderTest, IdsAndClientIdArePercentEncoded) {
  // The encoded client id makes a path that no plain route is set up for, so one handler answers
  // whatever comes.
  server.answerUnrouted([](const RecordedRequest&) { return LoopbackAnswer::ok(beaconsBody({"a&b=c d"})); });
  provider.getBeacons({"a&b=c d", "x#y?z"}, "client/../one?x");
  EXPECT_EQ(heard(1), std::vector<std::string>{"ready a&b=c d"});
  // The slashes in the client id become %2F, which keeps the ".." inside a single path segment. In
  // the ids, "&" and "=" are encoded so that they cannot split the query, and a space becomes %20,
  // not "+".
  EXPECT_EQ(targets(),
            std::vector<std::string>{"/client%2F..%2Fone%3Fx/api/beacons?id=a%26b%3Dc%20d&id=x%23y%3Fz&"});
}

TEST_F(BeaconProviderTest, AClientIdThatCannotBeAPathSegmentIsReportedWithoutARequest) {
  // Percent-encoding leaves dots as they are, so ".." would still act as a step up in the path,
  // and an empty id would leave an empty segment. Both forms of the call refuse such an id.
  provider.getBeacons({"A"}, "..");
  provider.getBeacons("");
  EXPECT_EQ(heard(2), (std::vector<std::string>{"failed 101200", "failed 101200"}));
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(BeaconProviderTest, AFailedFetchReachesTheDelegateAndLeavesTheCachesAsTheyWere) {
  struct Case {
    const char* name;
    LoopbackAnswer failure;
    std::int64_t code;
  };
  LoopbackAnswer dropped;
  dropped.dropConnection = true;
  // The body sent with the 500 is a valid list with B, so the status alone must make the fetch
  // fail.
  const Case cases[] = {
      {"server error", LoopbackAnswer::withStatus(500, beaconsBody({"B"})), HXErrorCode::HTTPError},
      {"refused", LoopbackAnswer::withStatus(403), HXErrorCode::Forbidden},
      {"no answer", dropped, HXURLError::NetworkConnectionLost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own provider and delegate, so beacons cached and events heard in one row
    // do not count in the next.
    auto recorder = std::make_shared<RecordingBeaconDelegate>();
    HXBeaconProvider fresh;
    fresh.setDelegate(recorder);
    // One answer per call: A is cached, then the fetch of B and that of the whole list fail, and a
    // second try for B succeeds. "ready A,B" at the end shows that A survived both failures.
    server.answerInTurn("GET", "/client/api/beacons",
                        {LoopbackAnswer::ok(beaconsBody({"A"})), c.failure, c.failure,
                         LoopbackAnswer::ok(beaconsBody({"B"}))});
    fresh.getBeacons({"A"}, "client");
    fresh.getBeacons({"B"}, "client");
    fresh.getBeacons("client");
    fresh.getBeacons({"B"}, "client");
    const std::string failed = "failed " + std::to_string(c.code);
    EXPECT_EQ(heard(4, *recorder), (std::vector<std::string>{"ready A", failed, failed, "ready A,B"}));
  }
}

TEST_F(BeaconProviderTest, AnAnswerThatIsNoBeaconListKeepsNothingAndTheCachedBeaconsAreHeard) {
  // After A is cached come an object instead of a list, a floor of the wrong type, and text that
  // is no JSON. None of these is reported as a failure. B is never cached, so each further call
  // sends a request and uses up the next answer.
  server.answerInTurn(
      "GET", "/client/api/beacons",
      {LoopbackAnswer::ok(beaconsBody({"A"})), LoopbackAnswer::ok(R"({"id":"B"})"),
       LoopbackAnswer::ok(R"([{"id":"B","floor":"upstairs"}])"), LoopbackAnswer::ok("not json")});
  provider.getBeacons({"A"}, "client");
  for (int i = 0; i < 3; ++i) provider.getBeacons({"B"}, "client");
  EXPECT_EQ(heard(4), (std::vector<std::string>{"ready A", "ready A", "ready A", "ready A"}));
}

TEST(BeaconRecordTest, ABeaconIsReadWithItsIdUnderId) {
  HXError error;
  auto collection = corvella::platform::readJsonRecord<HXBeaconCollection>(
      nlohmann::json::parse(R"({"list":[{"id":"uuid-1-2","maxTxPower":-59,"maxTxDistance":4.5,"floor":2,
        "building":"b1","venue":"v1","RSSI":[-70,-72],"latestTimeStamp":"2026-03-01T12:00:00.250Z",
        "geometry":{"type":"Point","coordinates":[12.5,55.7,2]}}]})"),
      &error);
  // The lines below dereference the record, so the test ends here if reading failed, with the
  // reader's reason in the message.
  ASSERT_TRUE(collection) << error.description();
  ASSERT_EQ(collection->list().size(), 1u);
  const auto& beacon = *collection->list()[0];
  EXPECT_EQ(beacon.beaconId(), "uuid-1-2");
  EXPECT_EQ(beacon.maxTxPower(), -59);
  EXPECT_EQ(beacon.maxTxDistance(), 4.5);
  EXPECT_EQ(beacon.floor(), 2);
  EXPECT_EQ(beacon.building(), "b1");
  EXPECT_EQ(beacon.venue(), "v1");
  EXPECT_EQ(beacon.RSSI(), (std::vector<double>{-70, -72}));
  EXPECT_EQ(beacon.latestTimeStamp(), hx_fromUtcIso8601("2026-03-01T12:00:00.250Z"));
  // GeoJSON puts the longitude first, so the latitude is the second coordinate.
  EXPECT_DOUBLE_EQ(beacon.geometry()->lat(), 55.7);
}

}  // namespace
}  // namespace corvella::testing
