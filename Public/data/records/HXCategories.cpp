/*
 * Turns the bytes of a category answer into a record in two steps: the bytes become an object with
 * the array under "list", then the field mapping reads that object.
 */
#include "Public/data/records/HXCategories.h"

#include "Public/data/records/HXCollectionData.h"
#include "platform/json/json_mapping.h"

namespace corvella {

using namespace corvella::platform;

std::shared_ptr<HXCategories> HXCategories::initWithData(std::string_view data, HXError* error) {
  auto object = HXCollectionObjectFromData(data, "list", error);
  if (!object) return nullptr;
  return readJsonRecord<HXCategories>(*object, error);
}

const JsonMapping<HXCategories>& HXCategories::jsonMapping() {
  static const JsonMapping<HXCategories> mapping{{"list", &HXCategories::list_, JsonRequired}};
  return mapping;
}

}  // namespace corvella
