/*
 * Reads a building from JSON and answers which of its floors is shown, how the floors stack and
 * when their tiles are ready. The floors sit in a table keyed by index text, so a lookup turns the
 * current floor number into such a key, and a listing turns the keys back into numbers. The shown
 * floor and the count of ready floors are changed through update calls, so that each check and its
 * write stay one step.
 */
#include "Public/data/records/HXBuilding.h"

#include <algorithm>
#include <cmath>

#include "Private/data/text/HXRecordText.h"
#include "Public/data/base/HXError.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/number_text.h"

namespace corvella {

using namespace corvella::platform;

namespace {
// The floor index as the floors table writes it ("0", "1", "-1"); a floor that is no
// finite number within 64 bits names no entry.
std::string floorKey(double floor) {
  // A cast to long long is undefined beyond about 9.22e18, so the range test has to come first.
  // The cast drops the fraction: 1.7 gives "1" and -0.5 gives "0".
  if (!std::isfinite(floor) || std::fabs(floor) >= 9.2e18) return {};
  return std::to_string(static_cast<long long>(floor));
}

// The floor index a key of the floors table names: its whole-number part, in any
// locale; 0 for a key that is no number.
double floorIndexOfKey(const std::string& key) { return std::trunc(parseNumber(key).value_or(0)); }
}  // namespace

std::shared_ptr<HXBuilding> HXBuilding::fromJson(const nlohmann::json& object, HXError* error) {
  auto building = std::make_shared<HXBuilding>();
  // Only a failed field mapping rejects the building; a missing geometry or one of another type
  // leaves it without a polygon.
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

std::shared_ptr<HXFloor> HXBuilding::getFloor() {
  const double current = currentFloor_.update([](std::optional<double>& floor) {
    if (!floor) floor = 0.0;
    return *floor;
  });
  auto it = floors_.find(floorKey(current));
  return it == floors_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<HXFloor>> HXBuilding::getFloorArray() {
  std::vector<std::shared_ptr<HXFloor>> floors;
  {
    MutexLock lock(floorsMutex_);
    for (const auto& [key, floor] : floors_) {
      // The key replaces any index the floor's own JSON gave: key "2" sets 2.
      floor->setZIndex(floorIndexOfKey(key));
      floors.push_back(floor);
    }
  }
  // The table runs in text order ("-1", "0", "10", "2"), so a numeric sort is needed to get 10, 2,
  // 0, -1. Equal indexes keep their table order.
  std::stable_sort(floors.begin(), floors.end(), [](const auto& a, const auto& b) {
    return a->zIndex().value_or(0) > b->zIndex().value_or(0);
  });
  return floors;
}

std::shared_ptr<void> HXBuilding::getFloorLayer(std::optional<double>) const { return nullptr; }

void HXBuilding::showBuilding(std::optional<double> floor, std::weak_ptr<void>) {
  // Stays 0 when no floor is asked for or none has exactly that index; a floor without an index
  // never matches.
  double target = 0;
  if (floor)
    for (const auto& [key, f] : floors_)
      if (f->zIndex() && *f->zIndex() == *floor) target = *floor;
  currentFloor_.update([target](std::optional<double>& current) {
    if (current.value_or(0) != target) current = target;
  });
}

void HXBuilding::onOfflineTilesReady(std::optional<double>, const std::shared_ptr<void>&) {
  const std::int64_t ready = floorsReady_.update([](std::int64_t& count) { return ++count; });
  // Equality makes the delegate hear once per count: with 3 floors the third call reports, and a
  // fourth does not.
  if (ready != static_cast<std::int64_t>(floors_.size())) return;
  if (auto delegate = delegate_.get().lock()) delegate->onBuildingReady(buildingId_.value_or(""));
}

}  // namespace corvella
