/*
 * Builds the key of the floor-change sentence and looks keys up in the main bundle, falling back
 * to the key itself without a bundle.
 */
#include "Private/routing/HXRouteTexts.h"

#include "platform/storage/bundle.h"

namespace corvella::HXRouteTexts {

std::string takeWayToLevel(std::string_view highway) {
  return "Take " + std::string(highway == "steps" ? "stairs" : highway) + " to level";
}

std::string localized(std::string_view key) {
  const auto bundle = platform::Bundle::main();
  return bundle ? bundle->localizedString(key) : std::string(key);
}

}  // namespace corvella::HXRouteTexts
