#include "Private/data/livedata/HXMQTTSubscriptionClient.h"

#include "Private/data/backend/HXCRAPI.h"
#include "platform/mqtt/mqtt_error.h"

namespace corvella {

const std::shared_ptr<platform::DispatchQueue>& HXMQTTSubscriptionClient::queue() {
  static const auto queue = platform::DispatchQueue::makeSerial("com.corvella.sdk.HXMQTTSubscriptionClient");
  return queue;
}

HXMQTTSubscriptionClient::HXMQTTSubscriptionClient()
    : session_(std::make_unique<platform::MqttSession>(queue())) {}

std::shared_ptr<HXMQTTSubscriptionClient> HXMQTTSubscriptionClient::create() {
  std::shared_ptr<HXMQTTSubscriptionClient> client(new HXMQTTSubscriptionClient());
  client->session_->setDelegate(std::weak_ptr<platform::MqttSessionDelegate>(client));
  return client;
}

std::shared_ptr<HXSubscriptionClientDelegate> HXMQTTSubscriptionClient::delegate() const {
  platform::MutexLock lock(mutex_);
  return delegate_.lock();
}

void HXMQTTSubscriptionClient::setDelegate(std::weak_ptr<HXSubscriptionClientDelegate> delegate) {
  platform::MutexLock lock(mutex_);
  delegate_ = std::move(delegate);
}

HXSubscriptionState HXMQTTSubscriptionClient::state() const {
  platform::MutexLock lock(mutex_);
  return state_;
}

void HXMQTTSubscriptionClient::setState(HXSubscriptionState state) {
  {
    platform::MutexLock lock(mutex_);
    if (state_ == state) return;
    state_ = state;
  }
  if (auto d = delegate()) d->didUpdateState(state);
}

void HXMQTTSubscriptionClient::connect(bool cleanSession) {
  const auto transport = HXCRAPI::sharedInstance()->liveUpdateTransport();
  std::weak_ptr<HXMQTTSubscriptionClient> weak = weak_from_this();
  queue()->async([weak] {
    if (auto self = weak.lock()) self->setState(HXSubscriptionStateConnecting);
  });
  if (!cleanSession) return open(transport);
  // A broker drops a stored session only on a clean connect, and keeps nothing of a clean
  // session once it ends. So a clean start is a clean connect closed at once and followed
  // by a persistent one: what is published while the client is away later waits for it.
  {
    platform::MutexLock lock(mutex_);
    clearingSession_ = true;
  }
  session_->connect(transport, true, [weak, transport](std::optional<platform::HXError> error) {
    auto self = weak.lock();
    if (!self) return;
    if (error) {
      // The session reported the failure as an event, which ended the clearing.
      self->reportRefusedConnect(error);
      return;
    }
    self->session_->close([] {});
    self->open(transport);
  });
}

void HXMQTTSubscriptionClient::open(const platform::MqttTransport& transport) {
  std::weak_ptr<HXMQTTSubscriptionClient> weak = weak_from_this();
  session_->connect(transport, false, [weak](std::optional<platform::HXError> error) {
    if (auto self = weak.lock()) self->reportRefusedConnect(error);
  });
}

void HXMQTTSubscriptionClient::reportRefusedConnect(const std::optional<platform::HXError>& error) {
  // A failed connection was reported with its session event already; only the refusal of
  // the connect itself (already connecting or connected) is told here, and it leaves the
  // state as it is.
  if (!error || error->domain != platform::HXMQTTErrorDomain ||
      error->code != platform::HXMQTTError::AlreadyConnected)
    return;
  if (auto d = delegate()) d->onError(*error);
}

void HXMQTTSubscriptionClient::disconnect() {
  session_->close([] {});
}

void HXMQTTSubscriptionClient::subscribe(const std::shared_ptr<const HXSubscriptionTopic>& topic) {
  if (!topic) return;
  std::weak_ptr<HXMQTTSubscriptionClient> weak = weak_from_this();
  session_->subscribe(topic->topicString(), platform::MqttQos::ExactlyOnce,
                      [weak, topic](std::optional<platform::HXError> error, int) {
                        auto self = weak.lock();
                        auto d = self ? self->delegate() : nullptr;
                        if (!d) return;
                        if (error)
                          d->onSubscriptionError(*error, topic);
                        else
                          d->didSubscribe(topic);
                      });
}

void HXMQTTSubscriptionClient::unsubscribe(const std::shared_ptr<const HXSubscriptionTopic>& topic) {
  if (!topic) return;
  std::weak_ptr<HXMQTTSubscriptionClient> weak = weak_from_this();
  session_->unsubscribe(topic->topicString(), [weak, topic](std::optional<platform::HXError> error) {
    auto self = weak.lock();
    auto d = self ? self->delegate() : nullptr;
    if (!d) return;
    if (error)
      d->onUnsubscriptionError(*error, topic);
    else
      d->didUnsubscribe(topic);
  });
}

void HXMQTTSubscriptionClient::newMessage(const platform::MqttMessage& message) {
  if (auto d = delegate()) d->didReceiveMessage(message.payload, message.topic);
}

void HXMQTTSubscriptionClient::handleEvent(platform::MqttSessionEvent event,
                                           const std::optional<platform::HXError>& error) {
  {
    platform::MutexLock lock(mutex_);
    if (clearingSession_) {
      // The clean connect of a clean start: its connection and its closing are no news.
      if (event == platform::MqttSessionEvent::Connected) return;
      clearingSession_ = false;
      if (event == platform::MqttSessionEvent::ConnectionClosed) return;
    }
  }
  setState(event == platform::MqttSessionEvent::Connected ? HXSubscriptionStateConnected
                                                          : HXSubscriptionStateDisconnected);
  if (error)
    if (auto d = delegate()) d->onError(*error);
}

}  // namespace corvella
