/*
 * Builds a location data set from JSON along two paths. Raw bytes are first turned into an object
 * and then filled through the field mapping, and a failure at either step gives null. An already
 * parsed object is walked by hand, feature by feature.
 */
#include "Public/data/records/HXLocationDataset.h"

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXCollectionData.h"

namespace corvella {

using namespace corvella::platform;

const JsonMapping<HXLocationDataset>& HXLocationDataset::jsonMapping() {
  static const JsonMapping<HXLocationDataset> mapping{{"list", &HXLocationDataset::list_}};
  return mapping;
}

std::shared_ptr<HXLocationDataset> HXLocationDataset::initWithData(std::string_view data, HXError* error) {
  auto object = HXCollectionObjectFromData(data, "list", error);
  if (!object) return nullptr;
  auto dataset = std::make_shared<HXLocationDataset>();
  if (!fillJsonFields(*dataset, *object, error)) return nullptr;
  return dataset;
}

std::shared_ptr<HXLocationDataset> HXLocationDataset::fromJson(const nlohmann::json& object, HXError* error) {
  auto dataset = std::make_shared<HXLocationDataset>();
  const nlohmann::json* list = object.is_object() ? jsonValueAtKeyPath(object, "list") : nullptr;
  if (!list || !list->is_array()) {
    // The error pointer may be null. The data set returned here has list_ unset, unlike an empty
    // array, which gives an empty list.
    if (error)
      *error = jsonMappingError(JsonMappingError::BadJSON, "The location list is missing or not an array.",
                                "list");
    return dataset;
  }
  std::vector<std::shared_ptr<HXLocation>> locations;
  locations.reserve(list->size());
  // A feature's failure is not reported in *error: of three features with an unreadable second,
  // the first and third remain.
  for (const auto& feature : *list)
    if (auto location = HXLocation::fromJson(feature)) locations.push_back(std::move(location));
  dataset->list_ = std::move(locations);
  return dataset;
}

}  // namespace corvella
