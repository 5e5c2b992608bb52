#pragma once
// One usage event: its name, domain, optional parameters (texts or numbers) and the
// moment it was made.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/dispatch/clock.h"

namespace corvella {

class HXLogEntry {
 public:
  // An event made now. `parameters`, when given, is an object of texts and numbers.
  static HXLogEntry eventWithName(std::string name, std::string domain,
                                  std::optional<nlohmann::json> parameters = std::nullopt);

  const std::string& logType() const { return logType_; }
  const std::string& name() const { return name_; }
  const std::string& domain() const { return domain_; }
  const std::optional<nlohmann::json>& parameters() const { return parameters_; }
  corvella::platform::WallTime date() const { return date_; }

  // {"logType", "parameters" (null when none), "name", "domain", "date" (UTC ISO-8601
  // with milliseconds)}.
  nlohmann::json asDictionary() const;

 private:
  HXLogEntry(std::string name, std::string domain, std::optional<nlohmann::json> parameters,
             corvella::platform::WallTime date);

  std::string logType_ = "event";
  std::optional<nlohmann::json> parameters_;
  std::string name_;
  std::string domain_;
  corvella::platform::WallTime date_;
};

}  // namespace corvella
