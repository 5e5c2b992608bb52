/*
 * Runs an MQTT session as a state machine confined to one serial queue. The public methods post
 * their work to a Core, and the link's events are posted to the same queue tagged with a
 * connection number, so the delegate is the only changing state that needs a lock. A connection
 * goes from Idle through Connecting to Connected; close() moves it to Closing, and the link's
 * Ended event or shutdown() brings it back to Idle. Handlers wait in the Core until an
 * acknowledgement or the end of the connection answers them.
 */
#include "platform/mqtt/mqtt_session.h"

#include <mosquitto.h>

#include <cstdint>
#include <map>
#include <utility>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"
#include "platform/mqtt/mosquitto_link.h"
#include "platform/mqtt/mqtt_client_id.h"
#include "platform/mqtt/mqtt_error.h"

namespace corvella::platform {
namespace {

// Handlers are optional: calling an empty std::function would throw std::bad_function_call.
template <class Handler, class... Args>
void answer(Handler& handler, Args&&... args) {
  if (handler) handler(std::forward<Args>(args)...);
}

HXError closedError() { return mqttError(HXMQTTError::Closed, "The MQTT session was closed"); }

HXError operationError(int result, const std::string& what, const std::string& topic) {
  std::string about = "Cannot " + what + " \"" + topic + "\": ";
  switch (result) {
    case MOSQ_ERR_INVAL:
    case MOSQ_ERR_MALFORMED_UTF8:
      return mqttError(HXMQTTError::InvalidTopic, about + "not a valid topic filter");
    case MOSQ_ERR_NO_CONN:
      return mqttError(HXMQTTError::NotConnected, about + "the session is not connected");
    default:
      return mqttError(HXMQTTError::ConnectionFailed, about + mosquitto_strerror(result));
  }
}

}  // namespace

std::optional<MqttQos> mqttGrantedQos(int returnCode) {
  switch (returnCode) {
    case 0:
      return MqttQos::AtMostOnce;
    case 1:
      return MqttQos::AtLeastOnce;
    case 2:
      return MqttQos::ExactlyOnce;
    default:
      return std::nullopt;
  }
}

// Held by the session and by the blocks it posts, so queued work, the final shutdown included,
// still finds its state after the MqttSession is gone.
struct MqttSession::Core : std::enable_shared_from_this<Core> {
  // In every status but Idle `link` is set, which close(), subscribe() and unsubscribe() rely on
  // when they use it unchecked.
  enum class Status { Idle, Connecting, Connected, Closing };
  struct Request {
    MqttTransport transport;
    bool cleanSession = true;
    ConnectHandler handler;
  };
  struct Subscription {
    std::string topic;
    SubscribeHandler handler;
  };

  explicit Core(std::shared_ptr<DispatchQueue> queue)
      : queue(std::move(queue)), clientId(mqttInstallationClientId()) {}

  const std::shared_ptr<DispatchQueue> queue;
  const std::string clientId;

  Mutex delegateMutex;  // delegate
  std::weak_ptr<MqttSessionDelegate> delegate CORVELLA_GUARDED_BY(delegateMutex);

  std::size_t maxPayloadBytes = kMqttDefaultMaxPayloadBytes;  // on the queue

  // Everything below is touched on the queue only.
  bool shutDown = false;
  Status status = Status::Idle;
  std::unique_ptr<MosquittoLink> link;
  MqttTransport transport;
  std::uint64_t connection = 0;  // events of earlier connections are dropped
  bool accepted = false;         // the broker accepted the current connection
  std::optional<int> refusal;    // the broker's refusal code of the current connection
  ConnectHandler connectHandler;
  std::vector<CloseHandler> closeHandlers;
  std::optional<Request> connectAfterClose;
  // Keyed by the message id libmosquitto gave the request; the entry goes when its acknowledgement
  // comes, which frees the id for a later request.
  std::map<int, Subscription> subscribes;
  std::map<int, UnsubscribeHandler> unsubscribes;

  // The lock covers only the taking of the strong reference, so a delegate can call setDelegate()
  // from inside its own call-back without a deadlock, and it stays alive until that call returns.
  std::shared_ptr<MqttSessionDelegate> currentDelegate() {
    MutexLock lock(delegateMutex);
    return delegate.lock();
  }

  void connect(Request request) {
    if (shutDown) return answer(request.handler, closedError());
    if (status == Status::Idle) return start(std::move(request));
    // The link may not be started again before its Ended was handled, so one request waits here
    // for ended() to start it; a second one falls through to AlreadyConnected.
    if (status == Status::Closing && !connectAfterClose) {
      connectAfterClose = std::move(request);
      return;
    }
    answer(request.handler,
           mqttError(HXMQTTError::AlreadyConnected, "The MQTT session is already connecting or connected"));
  }

  void start(Request request) {
    if (!link || !link->resumes(clientId, request.cleanSession, request.transport)) {
      // Destroys the old link, and waits for its thread, before the new one is built; assignment
      // alone would let both exist for a moment.
      link.reset();
      link = std::make_unique<MosquittoLink>(clientId, request.cleanSession, request.transport);
    }
    link->setMaxPayloadBytes(maxPayloadBytes);
    // Moved only now, after the link was given its copy; failure() names the broker from this one.
    transport = std::move(request.transport);
    status = Status::Connecting;
    accepted = false;
    refusal.reset();
    connectHandler = std::move(request.handler);
    // The sink runs on the network thread, so it reads no Core state and carries its own queue
    // pointer and connection number. The Core owns the link and the link owns the sink, so a
    // strong reference here would be a cycle. The weak one is locked only on the queue; otherwise
    // the network thread could drop the last reference and destroy the link that waits for that
    // same thread.
    link->start([weak = weak_from_this(), queue = queue, id = ++connection](LinkEvent event) {
      queue->async([weak, id, event = std::move(event)]() mutable {
        if (auto core = weak.lock()) core->handle(id, std::move(event));
      });
    });
  }

  void close(CloseHandler handler) {
    switch (status) {
      case Status::Idle:
        return answer(handler);
      case Status::Closing:
        break;
      case Status::Connecting:
        // No session is established yet, so there is nothing to take leave of and no reason to
        // wait for the broker.
        link->abandon();
        break;
      case Status::Connected:
        link->disconnect();
        break;
    }
    status = Status::Closing;
    closeHandlers.push_back(std::move(handler));
  }

  void subscribe(std::string topic, MqttQos qos, SubscribeHandler handler) {
    if (status != Status::Connected)
      return answer(handler, operationError(MOSQ_ERR_NO_CONN, "subscribe to", topic),
                    kMqttSubscriptionRefused);
    int messageId = 0;
    // libmosquitto lets an empty filter through, which the broker answers by hanging up.
    int result = topic.empty() ? MOSQ_ERR_INVAL : link->subscribe(topic, static_cast<int>(qos), messageId);
    if (result != MOSQ_ERR_SUCCESS)
      return answer(handler, operationError(result, "subscribe to", topic), kMqttSubscriptionRefused);
    // Storing the handler after the request was sent is in time: even if the broker answers at
    // once, the SubAck is posted to this serial queue and handled after this block.
    subscribes[messageId] = {std::move(topic), std::move(handler)};
  }

  void unsubscribe(std::string topic, UnsubscribeHandler handler) {
    if (status != Status::Connected)
      return answer(handler, operationError(MOSQ_ERR_NO_CONN, "unsubscribe from", topic));
    int messageId = 0;
    int result = topic.empty() ? MOSQ_ERR_INVAL : link->unsubscribe(topic, messageId);
    if (result != MOSQ_ERR_SUCCESS) return answer(handler, operationError(result, "unsubscribe from", topic));
    unsubscribes[messageId] = std::move(handler);
  }

  void handle(std::uint64_t id, LinkEvent event) {
    // If shutdown() raises the number from 3 to 4, events tagged 3 that are still queued stop here
    // and cannot touch the new state.
    if (id != connection) return;
    switch (event.kind) {
      case LinkEvent::Kind::ConnAck:
        return connAck(event.code);
      case LinkEvent::Kind::Message:
        // Messages are passed on in any status, also while closing; without a delegate they are
        // dropped.
        if (auto d = currentDelegate()) d->newMessage(event.message);
        return;
      case LinkEvent::Kind::SubAck:
        return subAck(event.messageId, event.grantedQos);
      case LinkEvent::Kind::UnsubAck:
        return unsubAck(event.messageId);
      case LinkEvent::Kind::Ended:
        return ended(event);
    }
  }

  void connAck(int code) {
    // An acceptance that was queued before close() ran arrives in Closing. It is ignored, and
    // ended() answers the connect handler with Closed.
    if (status != Status::Connecting) return;
    // A refusal leaves the status and the connect handler as they are: code 5, say, is kept until
    // Ended comes, when failure() turns it into ConnectionRefused.
    if (code != 0) {
      refusal = code;  // the connection ends next
      return;
    }
    status = Status::Connected;
    accepted = true;
    if (auto d = currentDelegate()) d->handleEvent(MqttSessionEvent::Connected, std::nullopt);
    answer(connectHandler, std::nullopt);
    // Cleared so that answerPending() does not answer it a second time when the connection ends.
    connectHandler = nullptr;
  }

  void subAck(int messageId, int grantedQos) {
    auto it = subscribes.find(messageId);
    if (it == subscribes.end()) return;
    Subscription subscription = std::move(it->second);
    subscribes.erase(it);
    if (!mqttGrantedQos(grantedQos)) {
      // 0x80 is the protocol's own refusal and needs no explanation. Another value, such as 3, is
      // named in the text and kept under HXMQTTGrantedQosKey, while the handler still gets 0x80.
      std::string why = grantedQos == kMqttSubscriptionRefused
                            ? ""
                            : " (it answered " + std::to_string(grantedQos) + ", which is no QoS)";
      return answer(subscription.handler,
                    mqttError(HXMQTTError::SubscriptionRefused,
                              "The broker refused the subscription to \"" + subscription.topic + "\"" + why,
                              {{HXMQTTGrantedQosKey, std::int64_t{grantedQos}}}),
                    kMqttSubscriptionRefused);
    }
    answer(subscription.handler, std::nullopt, grantedQos);
  }

  void unsubAck(int messageId) {
    auto it = unsubscribes.find(messageId);
    if (it == unsubscribes.end()) return;
    UnsubscribeHandler handler = std::move(it->second);
    unsubscribes.erase(it);
    // An MQTT 3.1.1 UNSUBACK carries no return code, so its arrival alone means success.
    answer(handler, std::nullopt);
  }

  // How an end that close() did not ask for is reported.
  std::pair<MqttSessionEvent, HXError> failure(const LinkEvent& end) const {
    const std::string where = "the broker at " + transport.host + ":" + std::to_string(transport.port);
    // Causes are tested from the most to the least specific, because a refusal or a certificate
    // failure says more than the reason code the connection ended with.
    if (refusal) {
      return {MqttSessionEvent::ConnectionRefused,
              mqttError(HXMQTTError::ConnectionRefused,
                        "Connection refused by " + where + ": " + mosquitto_connack_string(*refusal),
                        {{HXMQTTConnackCodeKey, std::int64_t{*refusal}}})};
    }
    if (end.certificateFailure) {
      long result = *end.certificateFailure;
      // An expired certificate, for example, counts as untrusted; only a name or address mismatch
      // is reported as another host.
      bool otherHost = isHostMismatch(result);
      std::string what = otherHost ? "The certificate of " + where + " is made out for another host"
                                   : "The certificate of " + where + " is not trusted";
      return {
          MqttSessionEvent::ConnectionError,
          mqttError(otherHost ? HXMQTTError::CertificateHostMismatch : HXMQTTError::CertificateUntrusted,
                    what + ": " + verifyResultText(result), {{HXMQTTVerifyResultKey, std::int64_t{result}}})};
    }
    const std::string reason = end.detail.empty() ? mosquitto_strerror(end.code) : end.detail;
    // Before the broker accepted, the reason code does not choose the event: even
    // MOSQ_ERR_CONN_LOST means that no connection could be made, not that the broker closed one.
    if (!accepted) {
      return {MqttSessionEvent::ConnectionError,
              mqttError(HXMQTTError::ConnectionFailed, "Could not connect to " + where + ": " + reason)};
    }
    switch (end.code) {
      case MOSQ_ERR_CONN_LOST:
        return {MqttSessionEvent::ConnectionClosedByBroker,
                mqttError(HXMQTTError::ConnectionLost, "The connection was closed by " + where)};
      case MOSQ_ERR_PROTOCOL:
      case MOSQ_ERR_MALFORMED_PACKET:
      case MOSQ_ERR_DUPLICATE_PROPERTY:
        return {MqttSessionEvent::ProtocolError,
                mqttError(HXMQTTError::ProtocolError,
                          "Protocol error of " + where + ": " + mosquitto_strerror(end.code))};
      default:
        return {
            MqttSessionEvent::ConnectionError,
            mqttError(HXMQTTError::ConnectionFailed, "The connection to " + where + " failed: " + reason)};
    }
  }

  void ended(const LinkEvent& end) {
    MqttSessionEvent event = MqttSessionEvent::ConnectionClosed;
    std::optional<HXError> error;
    // In Closing the end was asked for, so whatever reason the link gives is not reported as an
    // error.
    if (status != Status::Closing) {
      auto [what, why] = failure(end);
      event = what;
      error = std::move(why);
    }
    status = Status::Idle;
    if (auto d = currentDelegate()) d->handleEvent(event, error);
    answerPending(error ? *error : closedError());
    // Comes after answerPending(), since start() puts the new request's handler in connectHandler,
    // where it would be answered with the old connection's error.
    if (connectAfterClose) {
      Request next = std::move(*connectAfterClose);
      // Moving from the optional does not empty it; without the reset the next end would start a
      // hollow request.
      connectAfterClose.reset();
      start(std::move(next));
    }
  }

  // Everything is taken out of the members before the first handler runs, so no handler can be
  // answered twice or change a map being walked. Close handlers run last and get no error, since
  // the connection they waited for is gone either way.
  void answerPending(const HXError& error) {
    auto connecting = std::exchange(connectHandler, nullptr);
    auto subscribing = std::exchange(subscribes, {});
    auto unsubscribing = std::exchange(unsubscribes, {});
    auto closing = std::exchange(closeHandlers, {});
    answer(connecting, error);
    for (auto& [id, subscription] : subscribing)
      answer(subscription.handler, error, kMqttSubscriptionRefused);
    for (auto& [id, handler] : unsubscribing) answer(handler, error);
    for (auto& handler : closing) answer(handler);
  }

  void shutdown() {
    shutDown = true;
    // The link's thread may still post events, Ended among them, until link.reset() returns; with
    // the number raised, handle() drops them.
    ++connection;
    status = Status::Idle;
    link.reset();
    answerPending(closedError());
    // answerPending() leaves the waiting connect alone because ended() still has to start it; here
    // nothing will, so it is answered too.
    if (connectAfterClose) answer(connectAfterClose->handler, closedError());
    connectAfterClose.reset();
  }
};

MqttSession::MqttSession(std::shared_ptr<DispatchQueue> queue) {
  if (!queue) fatal("MqttSession: no queue given");
  core_ = std::make_shared<Core>(std::move(queue));
}

MqttSession::~MqttSession() {
  {
    // Done at once and not on the queue, so events queued ahead of the shutdown block no longer
    // find a delegate.
    MutexLock lock(core_->delegateMutex);
    core_->delegate.reset();
  }
  // The state belongs to the queue, so shutdown runs there, after the operations posted before it.
  core_->queue->async([core = core_] { core->shutdown(); });
}

void MqttSession::setMaxPayloadBytes(std::size_t bytes) {
  core_->queue->async([core = core_, bytes] { core->maxPayloadBytes = bytes; });
}

// Takes effect at once and not in queue order: events already queued but not yet handled go to the
// new delegate.
void MqttSession::setDelegate(std::weak_ptr<MqttSessionDelegate> delegate) {
  MutexLock lock(core_->delegateMutex);
  core_->delegate = std::move(delegate);
}

// Needs no lock: the id is constant from the Core's construction on.
const std::string& MqttSession::clientId() const { return core_->clientId; }

void MqttSession::connect(MqttTransport transport, bool cleanSession, ConnectHandler handler) {
  // The block is mutable so that the request can be moved out of it; from a const capture
  // std::move would quietly copy.
  core_->queue->async([core = core_, request = Core::Request{std::move(transport), cleanSession,
                                                             std::move(handler)}]() mutable {
    core->connect(std::move(request));
  });
}

void MqttSession::close(CloseHandler handler) {
  core_->queue->async(
      [core = core_, handler = std::move(handler)]() mutable { core->close(std::move(handler)); });
}

void MqttSession::subscribe(std::string topic, MqttQos qos, SubscribeHandler handler) {
  core_->queue->async([core = core_, topic = std::move(topic), qos, handler = std::move(handler)]() mutable {
    core->subscribe(std::move(topic), qos, std::move(handler));
  });
}

void MqttSession::unsubscribe(std::string topic, UnsubscribeHandler handler) {
  core_->queue->async([core = core_, topic = std::move(topic), handler = std::move(handler)]() mutable {
    core->unsubscribe(std::move(topic), std::move(handler));
  });
}

}  // namespace corvella::platform
