// Ten thousand messages at QoS 1 and 2 from a publisher to one subscribing session over
// TLS: every one arrives once, and each topic's in the order they were published.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/mqtt/mqtt_session.h"
#include "tests/platform/mqtt/session_recorder.h"
#include "tests/support/mqtt_test_broker.h"
#include "tests/support/mqtt_test_publisher.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
using namespace corvella::testing;

namespace {

TEST(MqttSoak, TenThousandMessagesArriveCompleteAndInOrderPerTopic) {
  constexpr int kMessages = 10000;
  const std::map<std::string, int> qosOfTopic = {{"soak/rooms/occupancy", 1},
                                                 {"soak/desks/count", 1},
                                                 {"soak/rooms/availability", 2},
                                                 {"soak/areas/co2", 2}};

  TestEnvironment environment;
  TestPlatform platform;
  auto queue = DispatchQueue::makeSerial("com.corvella.test.mqtt-soak");
  auto recorder = std::make_shared<SessionRecorder>(queue);
  MqttTestBroker broker;
  ASSERT_TRUE(broker.running());
  MqttSession session(queue);
  session.setDelegate(recorder);
  ConnectAnswer connected(queue);
  session.connect(broker.transport(), true, connected.handler());
  ASSERT_TRUE(connected.wait());
  ASSERT_FALSE(connected.get<0>());
  SubscribeAnswer subscribed(queue);
  session.subscribe("soak/#", MqttQos::ExactlyOnce, subscribed.handler());
  ASSERT_TRUE(subscribed.wait());
  ASSERT_EQ(subscribed.get<1>(), 2);

  // Published in bursts of two messages per topic, each burst sent once the one before it
  // has arrived. mosquitto (2.0.11) holds back what exceeds the 20 messages it has in
  // flight to a client, and a message it held back can go out after a later one that found
  // a free place: it keeps a topic's order only while nothing waits. A burst of 8, plus at
  // most 8 acknowledgements of the burst before that it has not read yet, stays within 20.
  constexpr int kRoundsPerBurst = 2;
  MqttTestPublisher publisher(broker);
  auto started = std::chrono::steady_clock::now();
  int published = 0;
  for (int round = 0; round < kMessages / 4;) {
    for (int end = round + kRoundsPerBurst; round < end; ++round) {
      for (const auto& [topic, qos] : qosOfTopic) publisher.publish(topic, std::to_string(round), qos);
      published += 4;
    }
    ASSERT_TRUE(recorder->waitForMessages(published))
        << recorder->messages().size() << " of " << published << " arrived";
  }
  auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::cout << "[ soak     ] " << kMessages << " messages over TLS in " << elapsed.count() << " ms ("
            << kMessages * 1000 / std::max<long>(1, elapsed.count()) << " per second)" << std::endl;

  // Closed, nothing more can come: any duplicate would be counted by now.
  CloseAnswer closed(queue);
  session.close(closed.handler());
  ASSERT_TRUE(closed.wait());
  auto messages = recorder->messages();
  EXPECT_EQ(messages.size(), std::size_t{kMessages});
  std::map<std::string, int> next;
  int outOfOrder = 0;
  for (const auto& message : messages) {
    ASSERT_TRUE(qosOfTopic.count(message.topic)) << message.topic;
    EXPECT_EQ(message.qos, qosOfTopic.at(message.topic));
    outOfOrder +=
        std::string(message.payload.begin(), message.payload.end()) != std::to_string(next[message.topic]);
    ++next[message.topic];
  }
  EXPECT_EQ(outOfOrder, 0);
  for (const auto& [topic, qos] : qosOfTopic) EXPECT_EQ(next[topic], kMessages / 4) << topic;
  EXPECT_EQ(recorder->offQueueCalls(), 0);
}

}  // namespace
