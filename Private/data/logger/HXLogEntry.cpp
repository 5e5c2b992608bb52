/*
 * Stamps a usage event with the platform clock's wall time as it is made, and turns it into the
 * JSON object that a log package lists among its entries.
 */
#include "Private/data/logger/HXLogEntry.h"

#include "platform/foundation/date_format.h"

namespace corvella {

HXLogEntry::HXLogEntry(std::string name, std::string domain, std::optional<nlohmann::json> parameters,
                       corvella::platform::WallTime date)
    : parameters_(std::move(parameters)), name_(std::move(name)), domain_(std::move(domain)), date_(date) {}

HXLogEntry HXLogEntry::eventWithName(std::string name, std::string domain,
                                     std::optional<nlohmann::json> parameters) {
  return HXLogEntry(std::move(name), std::move(domain), std::move(parameters),
                    corvella::platform::clock().wallNow());
}

nlohmann::json HXLogEntry::asDictionary() const {
  // Each inner pair starts with a string, so the JSON library builds an object from the list
  // rather than an array of arrays. Missing parameters keep their key with a null value.
  return {{"logType", logType_},
          {"parameters", parameters_ ? *parameters_ : nlohmann::json(nullptr)},
          {"name", name_},
          {"domain", domain_},
          {"date", corvella::platform::iso8601MillisString(date_)}};
}

}  // namespace corvella
