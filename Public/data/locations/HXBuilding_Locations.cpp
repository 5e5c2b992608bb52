// A building and its floors as locations: the building's location hangs under its venue's
// once the venue text is set, each floor's under the building's, and the rooms under
// their floor's, through the readable ids entered here.
#include "Private/data/services/HXServices.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/records/HXBuilding.h"
#include "Public/data/records/HXLocation.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/text.h"

namespace corvella {

namespace {

// Does nothing when the setter is not installed or the id is absent, so callers pass optional ids
// straight in.
void enterReadableLocationId(const std::string& readableId, const std::optional<std::string>& locationId) {
  const auto services = HXServices::current();
  if (services->locations.setReadableLocationId && locationId)
    services->locations.setReadableLocationId(readableId, *locationId);
}

}  // namespace

std::vector<std::shared_ptr<HXLocation>> HXBuilding::getLocationsForBuildingAndFloors() {
  // Held for the whole build, so callers racing for the first list get the same objects instead of
  // building two sets.
  platform::MutexLock lock(locationObjectsMutex_);
  if (!hxLocationObjects_.empty()) return hxLocationObjects_;

  // Lowercased once and used for the readable id, the alias and each floor's building: "AB1"
  // enters "cr_b_ab1", and an absent id leaves just "cr_b_".
  const std::string administrativeId = platform::lowerAscii(administrativeId_.value_or(""));
  enterReadableLocationId("cr_b_" + administrativeId, buildingId_);

  auto building = std::make_shared<HXLocation>();
  building->setGeometry(anchor_);
  building->setName(name_);
  building->setType(std::string("BUILDING"));
  building->setLocationBaseTypeString(std::string("BUILDING"));
  building->setLocationId(buildingId_);
  building->setAliases({administrativeId});
  building->setExternalId(externalId_);
  building->setBuilding(std::nullopt);
  HXLocationFields fields = HXCopyLocationFields(fields_);
  // A non-empty address replaces an "address" entry among the copied fields; otherwise the copied
  // fields go on as they are.
  if (address_ && !address_->empty())
    fields["address"] = std::make_shared<HXLocationField>("text", "address", *address_);
  building->setFields(std::move(fields));
  building->setFloor(0.0);
  building->setCategories({{"BUILDING", "BUILDING"}});
  building->hx_setPolygon(HXPolygonGeometry::initWithCoordinates(bounds_));
  building->hx_setGeoDataStatus(hx_geoDataStatus());
  std::vector<std::shared_ptr<HXLocation>> locations{building};

  for (const auto& floor : getFloorArray()) {
    auto location = std::make_shared<HXLocation>();
    location->setName(floor->name());
    location->setGeometry(anchor_);
    location->setType(std::string("FLOOR"));
    location->setLocationBaseTypeString(std::string("FLOOR"));
    location->setBuilding(administrativeId);
    location->setFloor(floor->zIndex());
    location->setLocationId(floor->floorId());
    location->setAliases(floor->aliases());
    location->setExternalId(std::string());
    location->setCategories({{"FLOOR", "FLOOR"}});
    // Only a multipolygon outline goes along: a floor outlined by one polygon is a point
    // to the location core, the building's anchor.
    location->hx_setMultiPolygon(floor->hx_multiPolygon());
    location->hx_setGeoDataStatus(floor->hx_geoDataStatus());
    // Asked only after the building, the floor and the ids were set on the location; a floor
    // without a readable id is still listed, just not entered.
    if (const auto readableId = location->readableLocationIdForBuildingFloor())
      enterReadableLocationId(*readableId, floor->floorId());
    locations.push_back(std::move(location));
  }

  hxLocationObjects_ = locations;
  return locations;
}

std::shared_ptr<HXLocation> HXBuilding::asLocationObject() {
  // A built list starts with the building itself and an empty cache is built first, so front() has
  // an element to return.
  return getLocationsForBuildingAndFloors().front();
}

std::vector<std::shared_ptr<HXLocation>> HXBuilding::hxLocationObjects() const {
  // Returns a copy of what is cached and builds nothing, so the result is empty until
  // getLocationsForBuildingAndFloors has run or a list was set.
  platform::MutexLock lock(locationObjectsMutex_);
  return hxLocationObjects_;
}

void HXBuilding::setHxLocationObjects(std::vector<std::shared_ptr<HXLocation>> locations) {
  // A non-empty list set here is returned as it stands by getLocationsForBuildingAndFloors;
  // setting an empty one makes the next call build the locations again.
  platform::MutexLock lock(locationObjectsMutex_);
  hxLocationObjects_ = std::move(locations);
}

}  // namespace corvella
