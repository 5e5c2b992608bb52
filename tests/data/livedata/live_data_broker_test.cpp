// Live data end to end: a real mosquitto broker over TLS on loopback and the sample
// venue's loopback live-data service. A subscription to an occupancy topic of the sample
// venue fetches the topic's state, then published messages become occupancy values on
// their locations, which the default source's observers hear in batches of 50 updates or
// after 0.5 s; after the broker went away and came back on the same port the client
// reconnects after the back-off and its persistent session delivers what was published
// meanwhile.
#include <gtest/gtest.h>

#include "tests/data/livedata/live_data_fixture.h"
#include "tests/support/mqtt_test_broker.h"
#include "tests/support/mqtt_test_publisher.h"

namespace corvella::testing {
namespace {

class LiveDataBrokerTest : public LiveDataTest {
 protected:
  void SetUp() override {
    LiveDataTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(broker.running());
    useBroker(broker);
    manager = HXLiveDataManager::sharedInstance();
    manager->setDelegate(recorder);
  }
  // Subscribes to the sample venue's occupancy and waits until its state is in.
  void subscribeToOccupancy() {
    manager->subscribe(occupancyTopic());
    ASSERT_TRUE(platform.runMainUntil(
        [&] { return manager->readyForLiveUpdates() && !recorder->subscribed().empty(); },
        std::chrono::seconds(30)));
  }
  void publish(MqttTestPublisher& publisher, std::size_t item, int second, int people) {
    publisher.publish(messageTopic(*items[item], "occupancy"), occupancyMessage(*items[item], second, people),
                      2);
  }
  bool heardUpdates(std::size_t count) {
    return platform.runMainUntil([&] { return recorder->updates().size() >= count; },
                                 std::chrono::seconds(30));
  }

  static MqttBrokerOptions persistentBroker() {
    MqttBrokerOptions options;
    options.persistence = true;
    return options;
  }

  MqttTestBroker broker{persistentBroker()};
  std::shared_ptr<HXLiveDataManager> manager;
};

TEST_F(LiveDataBrokerTest, PublishedOccupancyReachesItsLocationsInBatches) {
  nlohmann::json state = nlohmann::json::parse(occupancyMessage(*items[0], 1, 7));
  state["topic"] = messageTopic(*items[0], "occupancy");
  setStateAnswer(occupancyTopic()->topicString(), LoopbackAnswer::ok(nlohmann::json::array({state}).dump()));
  subscribeToOccupancy();
  EXPECT_EQ(stateRequestsSoFar(), std::vector<std::string>{occupancyTopic()->topicString()});
  EXPECT_EQ(recorder->subscribed(), std::vector<std::string>{occupancyTopic()->topicString()});
  ASSERT_TRUE(batches->waitForBatches(1));
  EXPECT_EQ(people(*items[0]), 7) << "the state's value";
  const auto before = batches->batches().size();

  MqttTestPublisher publisher(broker);
  ASSERT_TRUE(publisher.connected());
  for (std::size_t i = 1; i <= 49; ++i) publish(publisher, i, 10, static_cast<int>(i));
  ASSERT_TRUE(heardUpdates(1 + 49));
  EXPECT_EQ(batches->batches().size(), before) << "49 updates within 0.5 s of the last batch wait";
  publish(publisher, 50, 10, 50);
  ASSERT_TRUE(batches->waitForBatches(before + 1));
  EXPECT_EQ(batches->batches().back(), 50u) << "the 50th sends all of them as one batch";

  for (std::size_t i = 51; i <= 53; ++i) publish(publisher, i, 10, static_cast<int>(i));
  ASSERT_TRUE(heardUpdates(1 + 53));
  EXPECT_EQ(batches->batches().size(), before + 1);
  platform.advance(HXCorvellaLocationSource::kLiveUpdateBatchInterval);
  ASSERT_TRUE(batches->waitForBatches(before + 2));
  EXPECT_EQ(batches->batches().back(), 3u);
  for (std::size_t i = 1; i <= 53; ++i) EXPECT_EQ(people(*items[i]), static_cast<int>(i)) << i;
  // Per-topic order: the updates came in the order they were published.
  const auto updates = recorder->updates();
  for (std::size_t i = 1; i <= 53; ++i) EXPECT_EQ(updates[i]->itemId(), *items[i]->locationId()) << i;
}

TEST_F(LiveDataBrokerTest, AfterABrokerRestartThePersistentSessionDeliversWhatWasPublishedMeanwhile) {
  subscribeToOccupancy();
  {
    MqttTestPublisher publisher(broker);
    publish(publisher, 0, 20, 1);
    ASSERT_TRUE(heardUpdates(1));
  }
  ASSERT_TRUE(platform.runMainUntil([&] { return people(*items[0]) == 1; }));

  broker.stop();
  ASSERT_TRUE(platform.runMainUntil([&] { return manager->state() == HXSubscriptionStateDisconnected; },
                                    std::chrono::seconds(30)));
  broker.restart();
  ASSERT_TRUE(broker.running());
  MqttTestPublisher publisher(broker);
  ASSERT_TRUE(publisher.connected());
  publish(publisher, 1, 21, 2);
  publish(publisher, 0, 22, 3);
  ASSERT_TRUE(publisher.waitUntilDelivered());

  platform.advance(HXLiveDataManager::kRetryDelay - std::chrono::seconds(1));
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(manager->state(), HXSubscriptionStateDisconnected) << "the back-off is 10 s";
  EXPECT_EQ(recorder->updates().size(), 1u);
  platform.advance(std::chrono::seconds(1));
  ASSERT_TRUE(heardUpdates(3)) << broker.log();
  EXPECT_EQ(manager->state(), HXSubscriptionStateConnected);
  platform.advance(HXCorvellaLocationSource::kLiveUpdateBatchInterval);
  ASSERT_TRUE(platform.runMainUntil([&] { return people(*items[0]) == 3 && people(*items[1]) == 2; }));
}

}  // namespace
}  // namespace corvella::testing
