/*
 * Connects to a test broker over TLS and lets the test wait for what libmosquitto's network thread
 * reports. Both threads use connected_, queued_ and delivered_ under mutex_, and the callbacks
 * wake the waiting test through changed_. publish() raises one count, onPublish() the other, and
 * waitUntilDelivered() compares them.
 */
#include "tests/support/mqtt_test_publisher.h"

#include <gtest/gtest.h>
#include <mosquitto.h>

namespace corvella::testing {

MqttTestPublisher::MqttTestPublisher(const MqttTestBroker& broker, std::string clientId) {
  mosquitto_lib_init();
  mosq_ = mosquitto_new(clientId.c_str(), true, this);
  if (!mosq_) {
    ADD_FAILURE() << "no libmosquitto client";
    return;
  }
  // Both callbacks are set before the loop thread starts, or the broker's answer could pass
  // unnoticed.
  mosquitto_connect_callback_set(mosq_, onConnect);
  mosquitto_publish_callback_set(mosq_, onPublish);
  int result =
      mosquitto_tls_set(mosq_, broker.authority().certificate.c_str(), nullptr, nullptr, nullptr, nullptr);
  if (result == MOSQ_ERR_SUCCESS) result = mosquitto_connect(mosq_, "127.0.0.1", broker.port(), 60);
  if (result == MOSQ_ERR_SUCCESS) result = mosquitto_loop_start(mosq_);
  std::unique_lock lock(mutex_);
  // A failed setup call skips the wait, since no answer can come then.
  if (result != MOSQ_ERR_SUCCESS ||
      !changed_.wait_for(lock, std::chrono::seconds(10), [this] { return connected_; })) {
    ADD_FAILURE() << "the test publisher could not connect: " << mosquitto_strerror(result) << "\n"
                  << broker.log();
  }
}

MqttTestPublisher::~MqttTestPublisher() {
  if (!mosq_) return;
  // The disconnect has to come first: without force, mosquitto_loop_stop waits for the thread to
  // end, which it does once disconnected.
  mosquitto_disconnect(mosq_);
  mosquitto_loop_stop(mosq_, false);
  mosquitto_destroy(mosq_);
}

bool MqttTestPublisher::connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

void MqttTestPublisher::publish(const std::string& topic, std::string_view payload, int qos) {
  {
    // Counted before the library gets the message, because its thread may report delivery before
    // mosquitto_publish returns. The lock ends here since onPublish() takes it too.
    std::lock_guard lock(mutex_);
    ++queued_;
  }
  int result = mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                 payload.data(), qos, false);
  // One failure says it all; the messages after it would repeat it.
  if (result != MOSQ_ERR_SUCCESS && !failed_.exchange(true))
    ADD_FAILURE() << "publishing to " << topic << ": " << mosquitto_strerror(result);
}

bool MqttTestPublisher::waitUntilDelivered(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return delivered_ >= queued_; });
}

void MqttTestPublisher::onConnect(mosquitto*, void* self, int code) {
  auto* publisher = static_cast<MqttTestPublisher*>(self);
  std::lock_guard lock(publisher->mutex_);
  publisher->connected_ = code == 0;
  publisher->changed_.notify_all();
}

void MqttTestPublisher::onPublish(mosquitto*, void* self, int) {
  auto* publisher = static_cast<MqttTestPublisher*>(self);
  std::lock_guard lock(publisher->mutex_);
  ++publisher->delivered_;
  publisher->changed_.notify_all();
}

}  // namespace corvella::testing
