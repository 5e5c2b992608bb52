/*
 * Reads a solution from JSON and answers address lookups on it. Reading sets the types aside, lets
 * the mapping fill the other fields, then reads the types one by one into the list that the icon
 * lookup searches.
 */
#include "Public/data/records/HXSolution.h"

#include "Private/data/text/HXRecordText.h"
#include "Public/data/base/HXError.h"
#include "platform/foundation/text.h"

namespace corvella {

using namespace corvella::platform;

std::optional<std::string> HXSolution::getTypeUrl(const std::string& typeName) const {
  // The first name match ends the search even when it has no display rule; a later type of the
  // same name is not tried.
  for (const auto& type : types_)
    if (equalsIgnoringCase(type->name(), typeName))
      return type->displayRule() ? type->displayRule()->iconPath() : std::nullopt;
  return std::nullopt;
}

std::optional<std::string> HXSolution::getMapClientUrl(const std::optional<std::string>& venueId,
                                                       const std::optional<std::string>& locationId) const {
  if (!venueId || !locationId || !mapClientUrl_) return std::nullopt;
  // With ids "v1" and "l2", "m/{venueId}/{locationId}" becomes "m/v1/l2".
  return replacingOccurrences(replacingOccurrences(*mapClientUrl_, "{venueId}", *venueId), "{locationId}",
                              *locationId);
}

std::shared_ptr<HXSolution> HXSolution::fromJson(const nlohmann::json& object, HXError* error) {
  nlohmann::json rest = object;
  nlohmann::json types;
  if (rest.is_object()) {
    types = rest.contains("types") ? rest["types"] : nlohmann::json();
    // The mapping still lists "types", so an empty array stands in for it; otherwise the mapping
    // would read the real elements and one bad type could fail the whole fill.
    rest["types"] = nlohmann::json::array();
  }
  auto solution = std::make_shared<HXSolution>();
  if (!fillJsonFields(*solution, rest, error)) return nullptr;
  // A missing, null or non-array "types" leaves the solution with no types and is not an error.
  if (types.is_array())
    for (const auto& element : types)
      if (element.is_object())
        if (auto type = readJsonRecord<HXType>(element)) solution->types_.push_back(std::move(type));
  return solution;
}

const JsonMapping<HXSolution>& HXSolution::jsonMapping() {
  static const JsonMapping<HXSolution> mapping{
      {"whitelabel", &HXSolution::whiteLabel_},
      {"name", &HXSolution::name_, JsonRequired, HXLineBreakTextConversion()},
      {"defaultLanguage", &HXSolution::defaultLanguage_, JsonRequired},
      {"availableLanguages", &HXSolution::availableLanguages_, JsonRequired},
      {"modules", &HXSolution::modules_, JsonRequired},
      {"mapClientUrl", &HXSolution::mapClientUrl_},
      {"positionProviderConfigs", &HXSolution::positionProviderConfigs_, JsonOptional,
       HXJsonObjectConversion()},
      {"types", &HXSolution::types_},
      {"id", &HXSolution::solutionId_, JsonRequired},
  };
  return mapping;
}

}  // namespace corvella
