#pragma once
// The other side of a live-data test: a plain libmosquitto client that publishes to the
// test broker, as the live-data service would. It runs on libmosquitto's own thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

#include "tests/support/mqtt_test_broker.h"

struct mosquitto;

namespace corvella::testing {

class MqttTestPublisher {
 public:
  // Connects and waits (bounded) for the broker to accept; a failure is a test failure.
  explicit MqttTestPublisher(const MqttTestBroker& broker, std::string clientId = "corvella-test-publisher");
  ~MqttTestPublisher();
  MqttTestPublisher(const MqttTestPublisher&) = delete;
  MqttTestPublisher& operator=(const MqttTestPublisher&) = delete;

  bool connected() const;
  // Queues one message; messages go out in the order they were queued.
  void publish(const std::string& topic, std::string_view payload, int qos);
  // Waits until the broker has taken every message queued so far (for QoS 1 and 2: it
  // acknowledged them); false after `timeout`.
  bool waitUntilDelivered(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  static void onConnect(mosquitto*, void* self, int code);
  static void onPublish(mosquitto*, void* self, int messageId);

  mosquitto* mosq_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool connected_ = false;
  long queued_ = 0;
  long delivered_ = 0;
  std::atomic<bool> failed_{false};
};

}  // namespace corvella::testing
