#pragma once
// The client id this installation presents to MQTT brokers.
//
// It is made once from a random UUID and kept in the user defaults, so it stays the same
// across runs (a broker can resume the installation's session) and differs between
// installations. It is never derived from an API key, a token or anything else secret.
// It has 23 characters from [0-9A-F], the length every MQTT 3.1.1 broker must accept.
#include <string>

namespace corvella::platform {

inline constexpr char kMqttClientIdDefaultsKey[] = "cr-mqtt-client-id";

std::string mqttInstallationClientId();

}  // namespace corvella::platform
