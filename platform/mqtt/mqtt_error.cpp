/*
 * Builds the client's errors in a single domain, with `description` replacing any that `more`
 * already holds.
 */
#include "platform/mqtt/mqtt_error.h"

namespace corvella::platform {

const char* const HXMQTTErrorDomain = "HXMQTTErrorDomain";

HXError mqttError(std::int64_t code, std::string description, HXUserInfo more) {
  more[HXErrorDescriptionKey] = std::move(description);
  return HXError(HXMQTTErrorDomain, code, std::move(more));
}

}  // namespace corvella::platform
