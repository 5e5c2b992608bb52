#pragma once
// A map style: the rules, read from JSON text, by which the base map is drawn. The text
// is a JSON array of style rules, each an object (for example with "featureType",
// "elementType" and "stylers").
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/export.h"

namespace corvella::platform {

// The error domain of map styles; its one code is kMapStyleInvalid.
inline constexpr char kMapStyleErrorDomain[] = "corvella.mapkit.style";
inline constexpr std::int64_t kMapStyleInvalid = 1;

class CORVELLA_EXPORT MapStyle {
 public:
  // The style in the text; none, with the reason in `error` when given, for text that is
  // not a JSON array of objects.
  static std::shared_ptr<const MapStyle> styleWithJsonString(std::string_view text, HXError* error = nullptr);

  // The style's rules.
  const nlohmann::json& rules() const { return rules_; }

 private:
  explicit MapStyle(nlohmann::json rules) : rules_(std::move(rules)) {}
  nlohmann::json rules_;
};

}  // namespace corvella::platform
