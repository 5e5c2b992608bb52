#include "Public/data/records/HXBuilding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Public/data/entry/HXError.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/text/HXRecordText.h"

namespace corvella {

using namespace corvella::platform;

namespace {
// The floor index as the floors table writes it ("0", "1", "-1").
std::string floorKey(double floor) { return std::to_string(static_cast<long long>(floor)); }
}  // namespace

std::shared_ptr<HXBuilding> HXBuilding::fromJson(const nlohmann::json& object, HXError* error) {
  auto building = std::make_shared<HXBuilding>();
  if (!fillJsonFields(*building, object, error)) return nullptr;
  const nlohmann::json* geometry = jsonValueAtKeyPath(object, "geometry");
  if (geometry && geometry->is_object()) {
    const nlohmann::json* type = jsonValueAtKeyPath(*geometry, "type");
    if (type && *type == "Polygon") building->hx_setPolygon(HXPolygonGeometry::initWithDictionary(*geometry));
  }
  building->hx_updateGeoDataStatusFromDict(object);
  return building;
}

const JsonMapping<HXBuilding>& HXBuilding::jsonMapping() {
  static const JsonMapping<HXBuilding> mapping{
      {"administrativeId", &HXBuilding::administrativeId_},
      {"currentFloor", &HXBuilding::currentFloor_},
      {"floorsReady", &HXBuilding::floorsReady_},
      {"externalId", &HXBuilding::externalId_},
      {"id", &HXBuilding::buildingId_},
      {"address", &HXBuilding::address_},
      {"floors", &HXBuilding::floors_},
      {"buildingInfo.name", &HXBuilding::name_, JsonOptional, HXOptionalLineBreakTextConversion()},
      {"anchor", &HXBuilding::anchor_},
      {"geometry.coordinates", &HXBuilding::bounds_, JsonOptional, HXJsonArrayConversion()},
      {"venueId", &HXBuilding::venueId_},
      {"defaultFloor", &HXBuilding::defaultFloor_},
      {"buildingInfo.fields", &HXBuilding::fields_},
  };
  return mapping;
}

double HXBuilding::currentFloor() const {
  std::lock_guard lock(mutex_);
  return currentFloor_.value_or(0);
}

void HXBuilding::setCurrentFloor(std::optional<double> floor) {
  std::lock_guard lock(mutex_);
  currentFloor_ = floor;
}

std::weak_ptr<HXBuildingDelegate> HXBuilding::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

void HXBuilding::setDelegate(std::weak_ptr<HXBuildingDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::weak_ptr<void> HXBuilding::map() const {
  std::lock_guard lock(mutex_);
  return map_;
}

void HXBuilding::setMap(std::weak_ptr<void> map) {
  std::lock_guard lock(mutex_);
  map_ = std::move(map);
}

std::int64_t HXBuilding::floorsReady() const {
  std::lock_guard lock(mutex_);
  return floorsReady_;
}

void HXBuilding::setFloorsReady(std::int64_t v) {
  std::lock_guard lock(mutex_);
  floorsReady_ = v;
}

std::shared_ptr<HXFloor> HXBuilding::getFloor() {
  double current;
  {
    std::lock_guard lock(mutex_);
    if (!currentFloor_) currentFloor_ = 0.0;
    current = *currentFloor_;
  }
  auto it = floors_.find(floorKey(current));
  return it == floors_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<HXFloor>> HXBuilding::getFloorArray() {
  std::vector<std::shared_ptr<HXFloor>> floors;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [key, floor] : floors_) {
      floor->setZIndex(static_cast<double>(std::atoi(key.c_str())));
      floors.push_back(floor);
    }
  }
  std::stable_sort(floors.begin(), floors.end(), [](const auto& a, const auto& b) {
    return a->zIndex().value_or(0) > b->zIndex().value_or(0);
  });
  return floors;
}

std::shared_ptr<void> HXBuilding::getFloorLayer(std::optional<double>) const { return nullptr; }

void HXBuilding::showBuilding(std::optional<double> floor, std::weak_ptr<void>) {
  double target = 0;
  if (floor)
    for (const auto& [key, f] : floors_)
      if (f->zIndex() && *f->zIndex() == *floor) target = *floor;
  std::lock_guard lock(mutex_);
  if (currentFloor_.value_or(0) == target) return;
  currentFloor_ = target;
}

void HXBuilding::onOfflineTilesReady(std::optional<double>, const std::shared_ptr<void>&) {
  std::shared_ptr<HXBuildingDelegate> delegate;
  {
    std::lock_guard lock(mutex_);
    ++floorsReady_;
    if (floorsReady_ == static_cast<std::int64_t>(floors_.size())) delegate = delegate_.lock();
  }
  if (delegate) delegate->onBuildingReady(buildingId_.value_or(""));
}

}  // namespace corvella
