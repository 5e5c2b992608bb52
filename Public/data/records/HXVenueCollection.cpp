/*
 * Turns the bytes of the venue and building endpoints into collections and searches the venues by
 * building id or by distance. Both initWithData methods first bring the bytes into the form of one
 * JSON object and then read it through their mapping, so a failure in either step gives null.
 */
#include "Public/data/records/HXVenueCollection.h"

#include <limits>

#include "Public/data/records/HXCollectionData.h"

namespace corvella {

using namespace corvella::platform;

std::shared_ptr<HXVenueCollection> HXVenueCollection::initWithData(std::string_view data, HXError* error) {
  auto object = HXCollectionObjectFromData(data, "venues", error);
  return object ? readJsonRecord<HXVenueCollection>(*object, error) : nullptr;
}

const JsonMapping<HXVenueCollection>& HXVenueCollection::jsonMapping() {
  static const JsonMapping<HXVenueCollection> mapping{{"venues", &HXVenueCollection::venues_, JsonRequired}};
  return mapping;
}

std::shared_ptr<HXBuilding> HXVenueCollection::getBuilding(const std::string& buildingId) const {
  for (const auto& venue : venues_)
    for (const auto& building : venue->buildings())
      if (building->buildingId() == buildingId) return building;
  return nullptr;
}

std::shared_ptr<HXVenue> HXVenueCollection::getNearestVenue(const HXPoint& point, std::int32_t radius) const {
  std::shared_ptr<HXVenue> nearest;
  double nearestDistance = std::numeric_limits<double>::max();
  for (const auto& venue : venues_) {
    const auto& box = venue->bbox();
    if (!box || box->size() < 4) continue;
    // The box is west, south, east, north, so latitude is the mean of entries 1 and 3: 55.5 and
    // 55.75 give 55.625.
    const HXPoint centre(((*box)[1] + (*box)[3]) * 0.5, ((*box)[0] + (*box)[2]) * 0.5);
    const double distance = centre.distanceTo(point);
    // A venue exactly at the radius still counts, and of two equally near ones the earlier stays.
    if (radius >= distance && distance < nearestDistance) {
      nearest = venue;
      nearestDistance = distance;
    }
  }
  return nearest;
}

std::shared_ptr<HXBuildingCollection> HXBuildingCollection::initWithData(std::string_view data,
                                                                         HXError* error) {
  auto object = HXCollectionObjectFromData(data, "buildings", error);
  return object ? readJsonRecord<HXBuildingCollection>(*object, error) : nullptr;
}

const JsonMapping<HXBuildingCollection>& HXBuildingCollection::jsonMapping() {
  static const JsonMapping<HXBuildingCollection> mapping{
      {"buildings", &HXBuildingCollection::buildings_, JsonRequired}};
  return mapping;
}

}  // namespace corvella
