#pragma once
// Errors of the MQTT client: one domain, one code per way a session or one of its
// operations can fail. Every error carries a readable description under
// HXErrorDescriptionKey (platform/net/http.h); the codes below say which further keys it has.
#include <cstdint>
#include <string>

#include "platform/foundation/error.h"
#include "platform/net/http.h"

namespace corvella::platform {

extern const char* const HXMQTTErrorDomain;

namespace HXMQTTError {
// subscribe/unsubscribe while the session is not connected.
inline constexpr std::int64_t NotConnected = 1;
// connect while the session is connecting or connected.
inline constexpr std::int64_t AlreadyConnected = 2;
// The operation was still pending when the session was closed or destroyed.
inline constexpr std::int64_t Closed = 3;
// The broker answered the connect with a refusal; HXMQTTConnackCodeKey holds its code.
inline constexpr std::int64_t ConnectionRefused = 4;
// No connection could be made or kept: name lookup, TCP, TLS handshake, keep-alive.
inline constexpr std::int64_t ConnectionFailed = 5;
// The broker ended an established connection.
inline constexpr std::int64_t ConnectionLost = 6;
// The broker's certificate chain does not lead to a trusted authority, or is not valid
// now; HXMQTTVerifyResultKey holds OpenSSL's verification result.
inline constexpr std::int64_t CertificateUntrusted = 7;
// The broker's certificate is valid but made out for another host.
inline constexpr std::int64_t CertificateHostMismatch = 8;
// The broker broke the protocol.
inline constexpr std::int64_t ProtocolError = 9;
// The broker refused a subscription (granted QoS 0x80, or a value that is no QoS);
// HXMQTTGrantedQosKey holds what it answered.
inline constexpr std::int64_t SubscriptionRefused = 10;
// A topic filter that is not valid MQTT (empty, misplaced wildcard, not UTF-8).
inline constexpr std::int64_t InvalidTopic = 11;
}  // namespace HXMQTTError

inline constexpr char HXMQTTConnackCodeKey[] = "HXMQTTConnackCode";
inline constexpr char HXMQTTVerifyResultKey[] = "HXMQTTVerifyResult";
inline constexpr char HXMQTTGrantedQosKey[] = "HXMQTTGrantedQos";

HXError mqttError(std::int64_t code, std::string description, HXUserInfo more = {});

}  // namespace corvella::platform
