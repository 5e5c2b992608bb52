#pragma once
// One libmosquitto client handle and the thread that runs its network loop (the session's
// machinery; mqtt_session.h is the interface).
//
// libmosquitto calls back only on that thread. Each call-back becomes a LinkEvent handed
// to the sink the connection was started with, which only passes it on; nothing else runs
// on the library's thread. A connection's last event is Ended.
//
// After a connection ended by itself or through disconnect(), the same handle can connect
// again: it keeps the QoS 2 messages the broker has handed over but not yet released, so a
// resumed session delivers each of them once.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/mutex.h"
#include "platform/mqtt/mqtt_session.h"
#include "platform/mqtt/mqtt_tls.h"

struct mosquitto;
struct mosquitto_message;

namespace corvella::platform {

struct LinkEvent {
  enum class Kind { ConnAck, Message, SubAck, UnsubAck, Ended };
  Kind kind = Kind::Ended;
  int code = 0;                            // ConnAck: the broker's return code; Ended: libmosquitto's reason
  int messageId = 0;                       // SubAck, UnsubAck
  int grantedQos = 0;                      // SubAck
  MqttMessage message;                     // Message
  std::optional<long> certificateFailure;  // Ended: OpenSSL's verification result
  std::string detail;                      // Ended: what the system or the library said about the failure
};

// The message libmosquitto read, as the session hands it on; none, with a log line, when
// its payload is larger than `maxPayloadBytes`.
std::optional<MqttMessage> messageFromBroker(const mosquitto_message& message, std::size_t maxPayloadBytes);

class MosquittoLink {
 public:
  using Sink = std::function<void(LinkEvent)>;

  MosquittoLink(std::string clientId, bool cleanSession, MqttTransport transport);
  // Abandons a running connection and waits for the thread.
  ~MosquittoLink();
  MosquittoLink(const MosquittoLink&) = delete;
  MosquittoLink& operator=(const MosquittoLink&) = delete;

  // Whether a connection with these settings may continue this link's session.
  bool resumes(const std::string& clientId, bool cleanSession, const MqttTransport& transport) const;
  // Connects on a new thread. Call it once the previous connection's Ended was handled.
  void start(Sink sink);
  // While connected: libmosquitto's result; `messageId` is set when it is MOSQ_ERR_SUCCESS.
  int subscribe(const std::string& topic, int qos, int& messageId);
  int unsubscribe(const std::string& topic, int& messageId);
  // Messages with larger payloads are dropped (messageFromBroker).
  void setMaxPayloadBytes(std::size_t bytes) { maxPayloadBytes_ = bytes; }
  // Sends DISCONNECT; the connection ends once it is out.
  void disconnect();
  // Ends the connection at once, without waiting for the broker.
  void abandon();

 private:
  void run();
  int openHandle();
  int awaitTcpConnection();
  void finish(int loopResult);
  void noteError(std::string text);
  static void onConnect(mosquitto*, void* self, int code);
  static void onDisconnect(mosquitto*, void* self, int reason);
  static void onMessage(mosquitto*, void* self, const mosquitto_message* message);
  static void onSubscribe(mosquitto*, void* self, int messageId, int count, const int* granted);
  static void onUnsubscribe(mosquitto*, void* self, int messageId);
  static void onLog(mosquitto*, void* self, int level, const char* text);

  const std::string clientId_;
  const bool cleanSession_;
  const MqttTransport transport_;
  const int wakeFd_;  // an eventfd that wakes the wait for the TCP connection

  // Guards mosq_ against the network thread destroying it while the queue calls into it:
  // the network thread, its only writer, changes it under the lock and reads it without.
  mutable Mutex mutex_;  // abandoned_, and mosq_ off the network thread
  mosquitto* mosq_ = nullptr;
  bool abandoned_ CORVELLA_GUARDED_BY(mutex_) = false;

  std::atomic<std::size_t> maxPayloadBytes_{kMqttDefaultMaxPayloadBytes};

  // The network thread's own state.
  std::thread thread_;
  Sink sink_;
  CertificateVerdict verdict_;
  // Written by call-backs, which libmosquitto may also make on a caller's thread.
  Mutex reportMutex_;  // disconnectReason_, lastError_
  std::optional<int> disconnectReason_ CORVELLA_GUARDED_BY(reportMutex_);
  std::string lastError_ CORVELLA_GUARDED_BY(reportMutex_);
};

}  // namespace corvella::platform
