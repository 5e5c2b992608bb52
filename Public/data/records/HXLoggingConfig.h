#pragma once
// Whether usage events are recorded: the SDK's own switch, and the solution's, read from
// the "logConfig" object of its app data.
#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXLoggingConfig {
 public:
  static HXLoggingConfig eventLogging() { return HXLoggingConfig(true); }
  static HXLoggingConfig noLogging() { return HXLoggingConfig(false); }
  // The boolean value of "eventLoggingEnabled"; off when the key is missing.
  static HXLoggingConfig initWithJsonDictionary(const nlohmann::json& json);

  explicit HXLoggingConfig(bool eventLoggingEnabled) : eventLoggingEnabled_(eventLoggingEnabled) {}
  bool eventLoggingEnabled() const { return eventLoggingEnabled_; }
  void setEventLoggingEnabled(bool enabled) { eventLoggingEnabled_ = enabled; }

 private:
  bool eventLoggingEnabled_;
};

}  // namespace corvella
