#pragma once
// The live-data manager's subscription client: one MQTT session over TLS to the live-data
// broker (HXCRAPI::liveUpdateTransport: the configured host, port and trust anchors),
// subscriptions at QoS 2. Every connection leaves a persistent session at the broker; a
// clean start first clears the stored one. The session and every report to the delegate run on one serial
// queue per process (queue()). No user name, password or will is sent; the client id is
// the installation's.
#include <memory>

#include "Public/data/LiveData/HXSubscriptionClient.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"
#include "platform/mqtt/mqtt_session.h"

namespace corvella {

class HXMQTTSubscriptionClient : public HXSubscriptionClient,
                                 public platform::MqttSessionDelegate,
                                 public std::enable_shared_from_this<HXMQTTSubscriptionClient> {
 public:
  // State 0, a new session on queue().
  static std::shared_ptr<HXMQTTSubscriptionClient> create();
  static const std::shared_ptr<platform::DispatchQueue>& queue();

  void connect(bool cleanSession) override;
  void disconnect() override;
  void subscribe(const std::shared_ptr<const HXSubscriptionTopic>& topic) override;
  void unsubscribe(const std::shared_ptr<const HXSubscriptionTopic>& topic) override;
  void setDelegate(std::weak_ptr<HXSubscriptionClientDelegate> delegate) override;
  HXSubscriptionState state() const override;
  void setState(HXSubscriptionState state) override;

  // The session's reports, on queue(): messages go on to the delegate; connection events
  // set the state (connected: 2, every end: 0), then their error goes to onError.
  void newMessage(const platform::MqttMessage& message) override;
  void handleEvent(platform::MqttSessionEvent event, const std::optional<platform::HXError>& error) override;

 private:
  HXMQTTSubscriptionClient();
  std::shared_ptr<HXSubscriptionClientDelegate> delegate() const;
  // Connects with a persistent session.
  void open(const platform::MqttTransport& transport);
  void reportRefusedConnect(const std::optional<platform::HXError>& error);

  const std::unique_ptr<platform::MqttSession> session_;
  mutable platform::Mutex mutex_;  // delegate_, state_, clearingSession_
  std::weak_ptr<HXSubscriptionClientDelegate> delegate_ CORVELLA_GUARDED_BY(mutex_);
  HXSubscriptionState state_ CORVELLA_GUARDED_BY(mutex_) = HXSubscriptionStateDisconnected;
  // A clean start's clean connect is under way.
  bool clearingSession_ CORVELLA_GUARDED_BY(mutex_) = false;
};

}  // namespace corvella
