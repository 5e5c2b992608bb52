#pragma once
// An MQTT 3.1.1 client session over TLS, on libmosquitto.
//
// - Transport: always TLS 1.2 or later. The broker's certificate chain is verified against
//   the trusted authorities (the system's store unless the transport names a PEM file of
//   its own) and the certificate must be made out for the host connected to (DNS name or
//   IP address). Neither check can be switched off.
// - Threads: every delegate call and every completion runs on the session's serial queue,
//   in the order the broker's packets arrived. libmosquitto's network thread only hands
//   what it reads on; it never calls the delegate or a completion itself. The operations
//   may be called from any thread; they take effect in call order on the queue.
// - Completions: each one is answered exactly once. Completions still pending when the
//   connection ends are answered with the error that ended it (HXMQTTError::Closed after
//   close()); those pending when the session is destroyed are answered with Closed.
// - Client id: the installation's own (mqtt_client_id.h). With the clean-session flag off
//   the broker keeps the subscriptions and the undelivered QoS 1 and 2 messages between
//   connections; a reconnect of the same session also finishes QoS 2 deliveries the
//   broker had already handed over.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/net/http.h"

namespace corvella::platform {

class DispatchQueue;

// The port of MQTT over TLS.
inline constexpr int kMqttTlsPort = 8883;
// The granted QoS of a subscription the broker refused.
inline constexpr int kMqttSubscriptionRefused = 0x80;
// The largest message payload a session delivers unless told otherwise.
inline constexpr std::size_t kMqttDefaultMaxPayloadBytes = std::size_t{1} << 20;

enum class MqttQos { AtMostOnce = 0, AtLeastOnce = 1, ExactlyOnce = 2 };

// What a subscription acknowledgement's return code grants: 0, 1 or 2. Anything else is
// a refusal: 0x80, and every value MQTT does not define as a grant.
std::optional<MqttQos> mqttGrantedQos(int returnCode);

// Where the broker is and whom to trust for it.
struct MqttTransport {
  std::string host;  // a DNS name or an IP address; the certificate must name it
  int port = kMqttTlsPort;
  // A PEM file of the authorities trusted for this broker in place of the system's store.
  std::optional<std::filesystem::path> trustedCertificates;

  bool operator==(const MqttTransport&) const = default;
};

struct MqttMessage {
  std::string topic;
  Bytes payload;
  int qos = 0;
  bool retained = false;
  int messageId = 0;
};

// The connection changes a session reports. Every end but ConnectionClosed (asked for by
// close()) comes with the error that caused it.
enum class MqttSessionEvent {
  Connected,
  ConnectionRefused,         // the broker refused the connect
  ConnectionClosed,          // close() finished
  ConnectionError,           // no connection could be made, or it failed on our side
  ProtocolError,             // the broker broke the protocol
  ConnectionClosedByBroker,  // the broker ended the connection
};

class MqttSessionDelegate {
 public:
  virtual ~MqttSessionDelegate() = default;
  virtual void newMessage(const MqttMessage& message) = 0;
  virtual void handleEvent(MqttSessionEvent event, const std::optional<HXError>& error) = 0;
};

class MqttSession {
 public:
  using ConnectHandler = std::function<void(std::optional<HXError> error)>;
  using CloseHandler = std::function<void()>;
  // The QoS the broker granted (kMqttSubscriptionRefused, with an error, when it refused
  // or answered with a value that is no grant).
  using SubscribeHandler = std::function<void(std::optional<HXError> error, int grantedQos)>;
  using UnsubscribeHandler = std::function<void(std::optional<HXError> error)>;

  // The keep-alive interval sent to the broker.
  static constexpr std::chrono::seconds kKeepAlive{60};

  // `queue` must be a serial queue; the session's calls all run on it.
  explicit MqttSession(std::shared_ptr<DispatchQueue> queue);
  // Answers what is pending and drops the connection; no delegate call follows.
  ~MqttSession();
  MqttSession(const MqttSession&) = delete;
  MqttSession& operator=(const MqttSession&) = delete;

  void setDelegate(std::weak_ptr<MqttSessionDelegate> delegate);
  // Messages whose payload is larger than this are dropped with a log line, not delivered
  // (kMqttDefaultMaxPayloadBytes until set). Takes effect with the next connection.
  void setMaxPayloadBytes(std::size_t bytes);
  const std::string& clientId() const;

  // Connects. `handler` hears nothing (success) once the broker accepted the session, or
  // the error; the delegate hears the matching event first. A connect while connecting or
  // connected fails with AlreadyConnected; one while closing waits for the close.
  void connect(MqttTransport transport, bool cleanSession, ConnectHandler handler);
  // Sends DISCONNECT and closes; `handler` runs once the connection is gone (at once when
  // there is none). The delegate hears ConnectionClosed.
  void close(CloseHandler handler);
  // Subscribe and unsubscribe while connected; the broker's answer is matched to the
  // request by message id.
  void subscribe(std::string topic, MqttQos qos, SubscribeHandler handler);
  void unsubscribe(std::string topic, UnsubscribeHandler handler);

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace corvella::platform
