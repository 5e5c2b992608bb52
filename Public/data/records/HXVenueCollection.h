#pragma once
// The venues and the buildings of a solution as the "venues" and "buildings" sync
// endpoints answer them (JSON arrays), and lookups over them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/geometry/HXPoint.h"
#include "Public/data/records/HXBuilding.h"
#include "Public/data/records/HXVenue.h"
#include "platform/foundation/export.h"
#include "platform/json/json_mapping_fwd.h"

namespace corvella {

class CORVELLA_EXPORT HXVenueCollection {
 public:
  const std::vector<std::shared_ptr<HXVenue>>& venues() const { return venues_; }
  void setVenues(std::vector<std::shared_ptr<HXVenue>> v) { venues_ = std::move(v); }

  // From the endpoint's bytes: an object is read as the collection, an array as its
  // "venues"; other content gives none. One venue that cannot be read fails them all.
  // A failure puts its reason in *error: a JSON-mapping error, BadJSON with the byte
  // where parsing stopped for bytes that are not JSON, else the key path of the value
  // that could not be read. Never throws.
  static std::shared_ptr<HXVenueCollection> initWithData(std::string_view data, HXError* error = nullptr);
  static const corvella::platform::JsonMapping<HXVenueCollection>& jsonMapping();

  // The first building with exactly this id, over every venue's buildings in order.
  std::shared_ptr<HXBuilding> getBuilding(const std::string& buildingId) const;
  // The venue whose bounding-box centre is nearest to the point, among those within
  // `radius` metres of it; none when no venue is that close.
  std::shared_ptr<HXVenue> getNearestVenue(const HXPoint& point, std::int32_t radius) const;

 private:
  std::vector<std::shared_ptr<HXVenue>> venues_;  // required
};

class CORVELLA_EXPORT HXBuildingCollection {
 public:
  const std::vector<std::shared_ptr<HXBuilding>>& buildings() const { return buildings_; }
  void setBuildings(std::vector<std::shared_ptr<HXBuilding>> v) { buildings_ = std::move(v); }

  // As for venues, with the key "buildings".
  static std::shared_ptr<HXBuildingCollection> initWithData(std::string_view data, HXError* error = nullptr);
  static const corvella::platform::JsonMapping<HXBuildingCollection>& jsonMapping();

 private:
  std::vector<std::shared_ptr<HXBuilding>> buildings_;  // required
};

}  // namespace corvella
