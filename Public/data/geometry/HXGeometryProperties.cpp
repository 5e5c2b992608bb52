/*
 * Carries a record's status and area through copies, reads the status from JSON and picks the
 * geometry that answers containment queries.
 */
#include "Public/data/geometry/HXGeometryProperties.h"

#include <typeinfo>

#include "Private/data/geometry/HXGeometryFormatting.h"
#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "platform/json/json_mapping.h"

namespace corvella {

// An atomic cannot be copied, so its value is loaded instead. The geometries are shared with the
// source, not cloned, so a change made inside one shows in both records.
HXGeometryProperties::HXGeometryProperties(const HXGeometryProperties& other)
    : geoDataStatus_(other.hx_geoDataStatus()),
      polygon_(other.polygon_),
      multiPolygon_(other.multiPolygon_) {}

HXGeometryProperties& HXGeometryProperties::operator=(const HXGeometryProperties& other) {
  hx_setGeoDataStatus(other.hx_geoDataStatus());
  polygon_ = other.polygon_;
  multiPolygon_ = other.multiPolygon_;
  return *this;
}

void HXGeometryProperties::hx_updateGeoDataStatusFromDict(const nlohmann::json& object) {
  const nlohmann::json* value = corvella::platform::jsonValueAtKeyPath(object, "properties.status");
  if (!value) value = corvella::platform::jsonValueAtKeyPath(object, "status");
  if (!value) return;
  if (value->is_number_unsigned()) {
    hx_setGeoDataStatus(value->get<std::uint64_t>());
  } else if (value->is_number_integer()) {
    // A negative number wraps around: -1 sets every bit, so the record counts as active and
    // searchable.
    hx_setGeoDataStatus(static_cast<std::uint64_t>(value->get<std::int64_t>()));
  } else if (value->is_number_float()) {
    const double number = value->get<double>();
    // The upper bound is 2 to the power 64. Converting a double outside the range is undefined,
    // and NaN fails both comparisons, so the status then stays unchanged.
    if (number >= 0 && number < 18446744073709551616.0)
      hx_setGeoDataStatus(static_cast<std::uint64_t>(number));
  }
}

std::shared_ptr<HXGeometryQueryProtocol> HXGeometryProperties::hx_effectiveGeometry() const {
  if (multiPolygon_) return multiPolygon_;
  if (polygon_) return polygon_;
  return nullptr;
}

std::string HXGeometryProperties::description() const {
  // typeid on the object itself names the derived class, in the compiler's own spelling.
  return std::string("<") + typeid(*this).name() + " " + hxGeometryAddressText(this) + ">";
}

}  // namespace corvella
