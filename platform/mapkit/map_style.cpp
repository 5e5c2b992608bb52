/*
 * Turns JSON text into an immutable, shared map style, checking only the outer shape of the rules
 * and not what they contain.
 */
#include "platform/mapkit/map_style.h"

#include <algorithm>

#include "platform/net/http.h"

namespace corvella::platform {

namespace {
std::shared_ptr<const MapStyle> invalid(HXError* error, std::string reason) {
  if (error)
    *error = HXError(kMapStyleErrorDomain, kMapStyleInvalid, {{HXErrorDescriptionKey, std::move(reason)}});
  return nullptr;
}
}  // namespace

std::shared_ptr<const MapStyle> MapStyle::styleWithJsonString(std::string_view text, HXError* error) {
  // With exceptions off, a syntax error comes back as a discarded value.
  auto rules = nlohmann::json::parse(text, nullptr, false);
  if (rules.is_discarded()) return invalid(error, "the style is not JSON");
  if (!rules.is_array()) return invalid(error, "the style is not a list of rules");
  // Iterating a JSON object visits its values, so the array check must come first. An empty array
  // passes, as a style without rules.
  if (!std::all_of(rules.begin(), rules.end(), [](const nlohmann::json& rule) { return rule.is_object(); })) {
    return invalid(error, "a style rule is not an object");
  }
  return std::shared_ptr<const MapStyle>(new MapStyle(std::move(rules)));
}

}  // namespace corvella::platform
