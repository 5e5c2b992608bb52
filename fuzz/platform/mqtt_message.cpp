// Outside bytes as what a broker sends the MQTT client: the first four as a subscription
// acknowledgement's return code, the rest as a message (one byte of QoS and flags, a topic
// up to the first NUL, then the payload), taken with a payload limit of 64 bytes. Only 0,
// 1 and 2 are grants; a message over the limit is dropped, any other is handed on whole.
#include <mosquitto.h>

#include <cstring>
#include <string>

#include "fuzz/fuzz_entry.h"
#include "platform/mqtt/mosquitto_link.h"
#include "platform/mqtt/mqtt_session.h"

namespace {
constexpr std::size_t kLimit = 64;
}

CORVELLA_FUZZ_ENTRY(mqtt_message) {
  if (size < 5) return 0;
  int code = 0;
  std::memcpy(&code, data, sizeof code);
  const auto granted = corvella::platform::mqttGrantedQos(code);
  if (granted.has_value() != (code >= 0 && code <= 2)) __builtin_trap();
  if (granted && static_cast<int>(*granted) != code) __builtin_trap();

  const std::uint8_t flags = data[4];
  const char* rest = reinterpret_cast<const char*>(data + 5);
  const std::size_t restSize = size - 5;
  const auto* nul = static_cast<const char*>(std::memchr(rest, '\0', restSize));
  const std::string topic(rest, nul ? static_cast<std::size_t>(nul - rest) : restSize);
  std::string payload = nul ? std::string(nul + 1, rest + restSize) : std::string();

  mosquitto_message message{};
  message.mid = static_cast<int>(size);
  message.topic = const_cast<char*>(topic.c_str());
  message.payload = payload.empty() ? nullptr : payload.data();
  message.payloadlen = static_cast<int>(payload.size());
  message.qos = flags & 3;
  message.retain = (flags & 4) != 0;
  const auto delivered = corvella::platform::messageFromBroker(message, kLimit);
  if (delivered.has_value() != (payload.size() <= kLimit)) __builtin_trap();
  if (delivered) {
    if (delivered->topic != topic || delivered->qos != (flags & 3) ||
        delivered->retained != ((flags & 4) != 0) ||
        std::string(delivered->payload.begin(), delivered->payload.end()) != payload)
      __builtin_trap();
  }
  return 0;
}
