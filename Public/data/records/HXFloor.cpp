/*
 * Reads a floor and turns it away at the first part that does not hold: the geometry object, then
 * the mapped fields, then the outline its type calls for. A last test makes sure the floor ends up
 * with a geometry.
 */
#include "Public/data/records/HXFloor.h"

#include "Private/data/text/HXRecordText.h"
#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPolygonGeometry.h"

namespace corvella {

using namespace corvella::platform;

std::shared_ptr<HXFloor> HXFloor::fromJson(const nlohmann::json& object, HXError* error) {
  const nlohmann::json* geometry = object.is_object() ? jsonValueAtKeyPath(object, "geometry") : nullptr;
  // This way out leaves *error untouched, so a null result does not prove that an error was
  // written.
  if (!geometry || !geometry->is_object()) return nullptr;
  auto floor = std::make_shared<HXFloor>();
  if (!fillJsonFields(*floor, object, error)) return nullptr;
  const nlohmann::json* type = jsonValueAtKeyPath(*geometry, "type");
  if (type && *type == "MultiPolygon") {
    auto multiPolygon = HXMultiPolygonGeometry::initWithDictionary(*geometry);
    if (!multiPolygon) return nullptr;
    floor->hx_setMultiPolygon(std::move(multiPolygon));
  } else if (type && *type == "Polygon") {
    auto polygon = HXPolygonGeometry::initWithDictionary(*geometry);
    if (!polygon) return nullptr;
    floor->hx_setPolygon(std::move(polygon));
  }
  floor->hx_updateGeoDataStatusFromDict(object);
  // A type that is neither of the two gets no outline from the branches above and is caught here
  // if it still has no geometry.
  if (!floor->hx_effectiveGeometry()) return nullptr;
  return floor;
}

const JsonMapping<HXFloor>& HXFloor::jsonMapping() {
  static const JsonMapping<HXFloor> mapping{
      {"id", &HXFloor::floorId_, JsonRequired},
      {"style", &HXFloor::style_},
      {"zIndex", &HXFloor::zIndex_},
      {"buildingId", &HXFloor::buildingId_},
      {"geometry.coordinates", &HXFloor::bounds_, JsonRequired, HXJsonArrayConversion()},
      {"name", &HXFloor::name_, JsonRequired},
      {"aliases", &HXFloor::aliases_},
  };
  return mapping;
}

}  // namespace corvella
