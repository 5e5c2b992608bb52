#include "platform/mqtt/mosquitto_link.h"

#include <mosquitto.h>
#include <netdb.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {
namespace {

// How long one turn of the network loop waits for the socket; a turn also ends at once
// when the session queues a packet or abandons the connection.
constexpr int kLoopTurnMilliseconds = 1000;

void initialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

// Writing to a socket the broker has closed must fail with EPIPE, not end the process.
// The signal of a failed write goes to the writing thread, and only this thread writes.
void blockSigpipe() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace

MosquittoLink::MosquittoLink(std::string clientId, bool cleanSession, MqttTransport transport)
    : clientId_(std::move(clientId)),
      cleanSession_(cleanSession),
      transport_(std::move(transport)),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

MosquittoLink::~MosquittoLink() {
  abandon();
  if (thread_.joinable()) thread_.join();
  MutexLock lock(mutex_);
  if (mosq_) mosquitto_destroy(mosq_);
  ::close(wakeFd_);
}

bool MosquittoLink::resumes(const std::string& clientId, bool cleanSession,
                            const MqttTransport& transport) const {
  MutexLock lock(mutex_);
  return mosq_ && !abandoned_ && !cleanSession && !cleanSession_ && clientId == clientId_ &&
         transport == transport_;
}

void MosquittoLink::start(Sink sink) {
  if (thread_.joinable()) thread_.join();
  sink_ = std::move(sink);
  thread_ = std::thread([this] { run(); });
}

int MosquittoLink::subscribe(const std::string& topic, int qos, int& messageId) {
  MutexLock lock(mutex_);
  if (!mosq_) return MOSQ_ERR_NO_CONN;
  return mosquitto_subscribe(mosq_, &messageId, topic.c_str(), qos);
}

int MosquittoLink::unsubscribe(const std::string& topic, int& messageId) {
  MutexLock lock(mutex_);
  if (!mosq_) return MOSQ_ERR_NO_CONN;
  return mosquitto_unsubscribe(mosq_, &messageId, topic.c_str());
}

void MosquittoLink::disconnect() {
  MutexLock lock(mutex_);
  if (mosq_) mosquitto_disconnect(mosq_);
}

void MosquittoLink::abandon() {
  MutexLock lock(mutex_);
  abandoned_ = true;
  // Wakes the wait for the TCP connection; queuing DISCONNECT wakes the network loop.
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
  if (mosq_) mosquitto_disconnect(mosq_);
}

void MosquittoLink::run() {
  blockSigpipe();
  verdict_ = {};
  {
    MutexLock lock(reportMutex_);
    disconnectReason_.reset();
    lastError_.clear();
  }
  int result = openHandle();
  if (result == MOSQ_ERR_SUCCESS) {
    result = mosquitto_connect_async(mosq_, transport_.host.c_str(), transport_.port,
                                     static_cast<int>(MqttSession::kKeepAlive.count()));
    if (result == MOSQ_ERR_ERRNO) noteError(std::strerror(errno));
    if (result == MOSQ_ERR_EAI) noteError(gai_strerror(errno));
  }
  if (result == MOSQ_ERR_SUCCESS) result = awaitTcpConnection();
  auto abandoned = [this] {
    MutexLock lock(mutex_);
    return abandoned_;
  };
  while (result == MOSQ_ERR_SUCCESS && !abandoned()) result = mosquitto_loop(mosq_, kLoopTurnMilliseconds, 1);
  finish(result);
}

int MosquittoLink::awaitTcpConnection() {
  // libmosquitto begins the TLS handshake while the TCP connect may still be under way and
  // would not notice that connect failing; the socket is watched here until it is made.
  int socket = mosquitto_socket(mosq_);
  pollfd watched[2] = {{socket, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
  int ready;
  do {
    ready = ::poll(watched, 2, static_cast<int>(std::chrono::milliseconds(MqttSession::kKeepAlive).count()));
  } while (ready < 0 && errno == EINTR);
  if (watched[1].revents) return MOSQ_ERR_SUCCESS;  // abandoned: the loop does not start
  if (ready == 0) {
    noteError("no TCP connection within the keep-alive interval");
    return MOSQ_ERR_TIMEOUT;
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error == 0) {
    sockaddr_storage peer;
    socklen_t peerLength = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) error = errno;
  }
  if (error == 0) return MOSQ_ERR_SUCCESS;
  // When the handshake's first write already took the connect's error, only "not
  // connected" is left to read.
  noteError(error == ENOTCONN ? "the TCP connection was refused or reset" : std::strerror(error));
  return MOSQ_ERR_ERRNO;
}

int MosquittoLink::openHandle() {
  if (mosq_) return MOSQ_ERR_SUCCESS;
  initialiseLibrary();
  VerifiedTlsContext tls = makeVerifiedTlsContext(transport_.host, transport_.trustedCertificates, verdict_);
  if (!tls.context) {
    noteError(tls.error);
    return MOSQ_ERR_TLS;
  }
  mosquitto* handle = mosquitto_new(clientId_.c_str(), cleanSession_, this);
  if (!handle) {
    SSL_CTX_free(tls.context);
    noteError(std::strerror(errno));
    return MOSQ_ERR_ERRNO;
  }
  mosquitto_threaded_set(handle, true);
  // Acknowledgements are tiny and the broker's window waits for them: no Nagle delay.
  mosquitto_int_option(handle, MOSQ_OPT_TCP_NODELAY, 1);
  // Our context as it is: libmosquitto's defaults would put its own verification in.
  mosquitto_int_option(handle, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
  mosquitto_void_option(handle, MOSQ_OPT_SSL_CTX, tls.context);  // takes a reference of its own
  SSL_CTX_free(tls.context);
  mosquitto_connect_callback_set(handle, onConnect);
  mosquitto_disconnect_callback_set(handle, onDisconnect);
  mosquitto_message_callback_set(handle, onMessage);
  mosquitto_subscribe_callback_set(handle, onSubscribe);
  mosquitto_unsubscribe_callback_set(handle, onUnsubscribe);
  mosquitto_log_callback_set(handle, onLog);
  MutexLock lock(mutex_);
  mosq_ = handle;
  return MOSQ_ERR_SUCCESS;
}

void MosquittoLink::finish(int loopResult) {
  LinkEvent ended;
  ended.kind = LinkEvent::Kind::Ended;
  ended.certificateFailure = verdict_.failure;
  {
    MutexLock lock(reportMutex_);
    ended.code = disconnectReason_.value_or(loopResult);
    ended.detail = lastError_;
  }
  {
    // A connection that ends with its socket still open (abandoned) is not resumed. Its
    // handle goes here, so the socket is shut on this thread, where SIGPIPE is blocked.
    MutexLock lock(mutex_);
    if (mosq_ && (abandoned_ || mosquitto_socket(mosq_) != -1)) {
      mosquitto_destroy(mosq_);
      mosq_ = nullptr;
    }
  }
  sink_(std::move(ended));
}

void MosquittoLink::noteError(std::string text) {
  MutexLock lock(reportMutex_);
  lastError_ = std::move(text);
}

void MosquittoLink::onConnect(mosquitto*, void* self, int code) {
  LinkEvent event;
  event.kind = LinkEvent::Kind::ConnAck;
  event.code = code;
  static_cast<MosquittoLink*>(self)->sink_(std::move(event));
}

void MosquittoLink::onDisconnect(mosquitto*, void* self, int reason) {
  auto* link = static_cast<MosquittoLink*>(self);
  if (reason == MOSQ_ERR_ERRNO) link->noteError(std::strerror(errno));
  MutexLock lock(link->reportMutex_);
  link->disconnectReason_ = reason;
}

std::optional<MqttMessage> messageFromBroker(const mosquitto_message& message, std::size_t maxPayloadBytes) {
  const std::string topic = message.topic ? message.topic : "";
  const auto size = static_cast<std::size_t>(std::max(message.payloadlen, 0));
  if (size > maxPayloadBytes) {
    devLog("MQTT: dropped a message of " + std::to_string(size) + " bytes on \"" + topic +
           "\", over the limit of " + std::to_string(maxPayloadBytes) + " bytes");
    return std::nullopt;
  }
  MqttMessage result;
  result.topic = topic;
  if (size > 0 && message.payload) {
    auto* bytes = static_cast<const std::uint8_t*>(message.payload);
    result.payload.assign(bytes, bytes + size);
  }
  result.qos = message.qos;
  result.retained = message.retain;
  result.messageId = message.mid;
  return result;
}

void MosquittoLink::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* link = static_cast<MosquittoLink*>(self);
  auto accepted = messageFromBroker(*message, link->maxPayloadBytes_);
  if (!accepted) return;
  LinkEvent event;
  event.kind = LinkEvent::Kind::Message;
  event.message = std::move(*accepted);
  link->sink_(std::move(event));
}

void MosquittoLink::onSubscribe(mosquitto*, void* self, int messageId, int count, const int* granted) {
  LinkEvent event;
  event.kind = LinkEvent::Kind::SubAck;
  event.messageId = messageId;
  event.grantedQos = count > 0 ? granted[0] : kMqttSubscriptionRefused;
  static_cast<MosquittoLink*>(self)->sink_(std::move(event));
}

void MosquittoLink::onUnsubscribe(mosquitto*, void* self, int messageId) {
  LinkEvent event;
  event.kind = LinkEvent::Kind::UnsubAck;
  event.messageId = messageId;
  static_cast<MosquittoLink*>(self)->sink_(std::move(event));
}

void MosquittoLink::onLog(mosquitto*, void* self, int level, const char* text) {
  // The library's own logging is limited to its errors.
  if (!(level & MOSQ_LOG_ERR)) return;
  devLog(std::string("MQTT: ") + text);
  static_cast<MosquittoLink*>(self)->noteError(text);
}

}  // namespace corvella::platform
