/*
 * Reads the event logging switch from a boolean, a number or a text, and falls back to no logging
 * for anything else.
 */
#include "Public/data/records/HXLoggingConfig.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/text.h"

namespace corvella {

HXLoggingConfig HXLoggingConfig::initWithJsonDictionary(const nlohmann::json& json) {
  if (!json.is_object()) return noLogging();
  auto it = json.find("eventLoggingEnabled");
  if (it == json.end()) return noLogging();
  if (it->is_boolean()) return HXLoggingConfig(it->get<bool>());
  // Any nonzero number turns logging on, so 0.5 and -1 both do.
  if (it->is_number()) return HXLoggingConfig(it->get<double>() != 0);
  if (it->is_string()) return HXLoggingConfig(corvella::platform::boolValue(it->get<std::string>()));
  return noLogging();
}

}  // namespace corvella
