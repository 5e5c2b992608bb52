#pragma once
// A value a location hands out from its properties, with the key it was stored under.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXLocationProperty {
 public:
  // initWithValue:andType:
  HXLocationProperty(nlohmann::json value, std::string type)
      : propertyType_(std::move(type)), propertyValue_(std::move(value)) {}

  const std::string& propertyType() const { return propertyType_; }
  const nlohmann::json& propertyValue() const { return propertyValue_; }

 private:
  std::string propertyType_;
  nlohmann::json propertyValue_;
};

}  // namespace corvella
