/*
 * Reads one download group from JSON and gives known types a single spelling, so that lookups by
 * type can compare texts exactly. Both readers end in the constructor, which canonicalises the
 * type too, for callers that build a group directly. Missing or wrongly typed fields leave an
 * empty list, a zero size or no type.
 */
#include "Public/data/datasets/HXUrlResourceGroup.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/number_text.h"
#include "platform/foundation/text.h"

namespace corvella {

const char* const HXUrlResourceGroupType_JSON = "json";
const char* const HXUrlResourceGroupType_Images = "images";
const char* const HXUrlResourceGroupType_ExternalImages = "externalimages";
const char* const HXUrlResourceGroupType_MapTiles = "tiles";

std::shared_ptr<HXUrlResourceGroup> HXUrlResourceGroup::initWithJsonValue(const nlohmann::json& value) {
  if (!value.is_object()) return nullptr;
  return initWithJsonDictionary(value);
}

std::shared_ptr<HXUrlResourceGroup> HXUrlResourceGroup::initWithJsonDictionary(
    const nlohmann::json& dictionary) {
  std::vector<std::string> urls;
  std::int64_t estimatedSize = 0;
  std::optional<std::string> type;
  if (dictionary.is_object()) {
    auto list = dictionary.find("urls");
    if (list != dictionary.end() && list->is_array()) {
      for (const auto& url : *list) {
        if (url.is_string()) urls.push_back(url.get<std::string>());
      }
    }
    auto size = dictionary.find("estimatedSize");
    if (size != dictionary.end() && size->is_number()) {
      estimatedSize =
          size->is_number_float() ? platform::clampedInt64(size->get<double>()) : size->get<std::int64_t>();
    }
    auto found = dictionary.find("type");
    if (found != dictionary.end()) type = typeFromThing(*found);
  }
  return std::make_shared<HXUrlResourceGroup>(type, std::move(urls), estimatedSize);
}

HXUrlResourceGroup::HXUrlResourceGroup(const std::optional<std::string>& type, std::vector<std::string> urls,
                                       std::int64_t estimatedSize)
    : urls_(std::move(urls)), estimatedSize_(estimatedSize) {
  // A second pass over a type that is already canonical changes nothing: "tiles" gives "tiles".
  if (type) type_ = typeFromThing(*type);
}

std::optional<std::string> HXUrlResourceGroup::typeFromThing(const nlohmann::json& thing) {
  if (!thing.is_string()) return std::nullopt;
  // The text is taken out first so that the std::string overload is chosen; handing on the JSON
  // value would call this function again without end.
  return typeFromThing(thing.get<std::string>());
}

std::string HXUrlResourceGroup::typeFromThing(const std::string& type) {
  const std::string lower = platform::lowerAscii(type);
  for (const char* known : {HXUrlResourceGroupType_JSON, HXUrlResourceGroupType_Images,
                            HXUrlResourceGroupType_ExternalImages, HXUrlResourceGroupType_MapTiles}) {
    if (lower == known) return known;
  }
  // An unknown type keeps its case: "Tiles" becomes "tiles", but "Videos" stays "Videos".
  return type;
}

}  // namespace corvella
