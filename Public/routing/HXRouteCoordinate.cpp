/*
 * Holds the JSON tables for positions, bounding boxes, encoded lines and quantities with text, and
 * derives the integer floor index from the stored number. That number may be fractional or absent;
 * zLevel() settles both cases, and toJson() writes its result.
 */
#include "Public/routing/HXRouteCoordinate.h"

#include <cmath>
#include <limits>

namespace corvella {

using platform::JsonMapping;
using platform::JsonRequired;

std::int32_t HXRouteCoordinate::zLevel() const {
  // 1.5 becomes 2 and -0.5 becomes -1; an absent level counts as 0.
  const double rounded = std::round(zLevel_.value_or(0));
  // Casting a double outside the 32-bit range is undefined behaviour, so the range is tested
  // first. The negated form also catches NaN, for which both comparisons are false.
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max()))
    return 0;
  return static_cast<std::int32_t>(rounded);
}

const JsonMapping<HXRouteCoordinate>& HXRouteCoordinate::jsonMapping() {
  static const JsonMapping<HXRouteCoordinate> mapping{
      {"zLevel", &HXRouteCoordinate::zLevel_},         {"lat", &HXRouteCoordinate::lat_, JsonRequired},
      {"lng", &HXRouteCoordinate::lng_, JsonRequired}, {"floor_name", &HXRouteCoordinate::floor_name_},
      {"label", &HXRouteCoordinate::label_},
  };
  return mapping;
}

nlohmann::json HXRouteCoordinate::toJson() const {
  nlohmann::json object = jsonMapping().write(*this);
  // Replaces the stored number the table may have written, so 1.5 goes out as 2 and an absent
  // level as 0.
  object["zLevel"] = zLevel();
  return object;
}

const JsonMapping<HXRouteBounds>& HXRouteBounds::jsonMapping() {
  static const JsonMapping<HXRouteBounds> mapping{
      {"northeast", &HXRouteBounds::northeast_, JsonRequired, HXRouteRequiredRecord<HXRouteCoordinate>()},
      {"southwest", &HXRouteBounds::southwest_, JsonRequired, HXRouteRequiredRecord<HXRouteCoordinate>()},
  };
  return mapping;
}

const JsonMapping<HXEncodedPolyline>& HXEncodedPolyline::jsonMapping() {
  static const JsonMapping<HXEncodedPolyline> mapping{
      {"points", &HXEncodedPolyline::points_, JsonRequired},
  };
  return mapping;
}

const JsonMapping<HXRouteProperty>& HXRouteProperty::jsonMapping() {
  static const JsonMapping<HXRouteProperty> mapping{
      {"text", &HXRouteProperty::text_, JsonRequired},
      {"value", &HXRouteProperty::value_, JsonRequired},
  };
  return mapping;
}

}  // namespace corvella
