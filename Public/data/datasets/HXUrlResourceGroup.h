#pragma once
// One group of a data set's downloadable URLs, as the backend's data-set sync file lists
// them: its type, its URLs in the order received and the backend's size estimate.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/export.h"

namespace corvella {

// The known group types: "json", "images", "externalimages", "tiles".
CORVELLA_EXPORT extern const char* const HXUrlResourceGroupType_JSON;
CORVELLA_EXPORT extern const char* const HXUrlResourceGroupType_Images;
CORVELLA_EXPORT extern const char* const HXUrlResourceGroupType_ExternalImages;
CORVELLA_EXPORT extern const char* const HXUrlResourceGroupType_MapTiles;

class CORVELLA_EXPORT HXUrlResourceGroup {
 public:
  // A group read from a JSON object ({"type", "urls", "estimatedSize"}); nullptr for any
  // other JSON value.
  static std::shared_ptr<HXUrlResourceGroup> initWithJsonValue(const nlohmann::json& value);
  // "urls": the texts of the array, in order (other elements skipped); "estimatedSize":
  // the integer when it is a number, else 0; "type": canonicalised.
  static std::shared_ptr<HXUrlResourceGroup> initWithJsonDictionary(const nlohmann::json& dictionary);

  // The type is canonicalised.
  HXUrlResourceGroup(const std::optional<std::string>& type, std::vector<std::string> urls,
                     std::int64_t estimatedSize);

  // A known type in any case ("TILES", "Tiles") gives its lower-case name; any other text
  // stays as received; a value that is no text gives none.
  static std::optional<std::string> typeFromThing(const nlohmann::json& thing);
  static std::string typeFromThing(const std::string& type);

  const std::vector<std::string>& urls() const { return urls_; }
  std::int64_t estimatedSize() const { return estimatedSize_; }
  const std::optional<std::string>& type() const { return type_; }

 private:
  std::vector<std::string> urls_;
  std::int64_t estimatedSize_;
  std::optional<std::string> type_;
};

}  // namespace corvella
