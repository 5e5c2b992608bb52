/*
 * Copies the geometry base record and maps it to and from JSON. The coordinates stay raw JSON, and
 * reading checks just that the outermost value is an array, not the positions inside.
 */
#include "Public/data/geometry/HXGeometry.h"

namespace corvella {

using corvella::platform::JsonConversion;
using corvella::platform::JsonMapping;
using corvella::platform::JsonOptional;
using corvella::platform::JsonRequired;

std::shared_ptr<HXGeometry> HXGeometry::copy() const {
  // Built as the base class on purpose of the contract, so a derived type is dropped. The box
  // comes from the field, not from the virtual bbox(), so an override's result is not carried
  // over.
  auto copied = std::make_shared<HXGeometry>();
  copied->type_ = type_;
  copied->coordinates_ = coordinates_;
  copied->bbox_ = bbox_;
  return copied;
}

const JsonMapping<HXGeometry>& HXGeometry::jsonMapping() {
  static const JsonMapping<HXGeometry> mapping{
      {"type", &HXGeometry::type_},
      {"coordinates", &HXGeometry::coordinates_, JsonRequired,
       JsonConversion<nlohmann::json>{[](const nlohmann::json& value, nlohmann::json& out) {
                                        if (!value.is_array()) return false;
                                        out = value;
                                        return true;
                                      },
                                      [](const nlohmann::json& value) { return value; }}},
      {"bbox", &HXGeometry::bbox_},
  };
  return mapping;
}

}  // namespace corvella
