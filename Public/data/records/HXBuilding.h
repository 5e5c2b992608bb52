#pragma once
// A building of a venue with its floors, keyed by floor index, and the display state map
// display keeps on it (the floor shown, how many floors' tiles are ready).
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/geometry/HXGeometryProperties.h"
#include "Public/data/geometry/HXOutlineBounds.h"
#include "Public/data/geometry/HXPoint.h"
#include "Public/data/records/HXFloor.h"
#include "Public/data/records/HXLocationField.h"
#include "platform/foundation/export.h"
#include "platform/foundation/guarded.h"
#include "platform/foundation/mutex.h"
#include "platform/json/json_mapping.h"
#include "platform/mapkit/map_coordinate_bounds.h"

namespace corvella {

class HXLocation;

// Told when the tiles of all of a building's floors are ready.
class CORVELLA_EXPORT HXBuildingDelegate {
 public:
  virtual ~HXBuildingDelegate() = default;
  virtual void onBuildingReady(const std::string& buildingId) = 0;
};

class CORVELLA_EXPORT HXBuilding : public HXGeometryProperties {
 public:
  using Floors = std::map<std::string, std::shared_ptr<HXFloor>>;

  // Reads the building; a "Polygon" geometry becomes its polygon (an unreadable one is
  // left out without rejecting the building).
  static std::shared_ptr<HXBuilding> fromJson(const nlohmann::json& object, HXError* error = nullptr);
  static const corvella::platform::JsonMapping<HXBuilding>& jsonMapping();

  // The id locations name as their building.
  const std::optional<std::string>& administrativeId() const { return administrativeId_; }
  void setAdministrativeId(std::optional<std::string> v) { administrativeId_ = std::move(v); }
  // The floor index shown; 0 until one is stored.
  double currentFloor() const { return currentFloor_.get().value_or(0); }
  void setCurrentFloor(std::optional<double> floor) { currentFloor_.set(floor); }
  void setFloor(std::optional<double> floor) { setCurrentFloor(floor); }
  std::weak_ptr<HXBuildingDelegate> delegate() const { return delegate_.get(); }
  void setDelegate(std::weak_ptr<HXBuildingDelegate> delegate) { delegate_.set(std::move(delegate)); }
  // The map view, stored only.
  std::weak_ptr<void> map() const { return map_.get(); }
  void setMap(std::weak_ptr<void> map) { map_.set(std::move(map)); }
  std::int64_t floorsReady() const { return floorsReady_.get(); }
  void setFloorsReady(std::int64_t v) { floorsReady_.set(v); }
  const std::optional<std::string>& externalId() const { return externalId_; }
  void setExternalId(std::optional<std::string> v) { externalId_ = std::move(v); }
  const std::optional<std::string>& buildingId() const { return buildingId_; }
  void setBuildingId(std::optional<std::string> v) { buildingId_ = std::move(v); }
  const std::optional<std::string>& address() const { return address_; }
  void setAddress(std::optional<std::string> v) { address_ = std::move(v); }
  const Floors& floors() const { return floors_; }
  void setFloors(Floors v) { floors_ = std::move(v); }
  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> v) { name_ = std::move(v); }
  const std::shared_ptr<HXPoint>& anchor() const { return anchor_; }
  void setAnchor(std::shared_ptr<HXPoint> v) { anchor_ = std::move(v); }
  const nlohmann::json& bounds() const { return bounds_; }
  void setBounds(nlohmann::json v) { bounds_ = std::move(v); }
  const std::optional<std::string>& venueId() const { return venueId_; }
  void setVenueId(std::optional<std::string> v) { venueId_ = std::move(v); }
  std::optional<double> defaultFloor() const { return defaultFloor_; }
  void setDefaultFloor(std::optional<double> v) { defaultFloor_ = v; }
  const HXLocationFields& fields() const { return fields_; }
  void setFields(HXLocationFields v) { fields_ = std::move(v); }

  std::optional<std::string> hx_name() const override { return name_; }

  double getInitFloor() const { return 0; }
  // The floor under the current floor's index (0 is stored first when none is).
  std::shared_ptr<HXFloor> getFloor();
  std::size_t getFloors() const { return floors_.size(); }
  // The floors, each given its table key as floor index, highest first.
  std::vector<std::shared_ptr<HXFloor>> getFloorArray();
  // The outline's bounds, made once.
  corvella::platform::MapCoordinateBounds getBuildingBounds() const { return outlineBounds_.get(bounds_); }
  // A building keeps no tile layers of its own.
  std::shared_ptr<void> getFloorLayer(std::optional<double> floor) const;
  // Makes the given floor current when some floor has that index, else floor 0.
  void showBuilding(std::optional<double> floor, std::weak_ptr<void> map);
  void hideBuilding() {}
  void updateBuildingTiles() {}
  // One more floor's tiles are ready; the delegate hears when all are.
  void onOfflineTilesReady(std::optional<double> floor, const std::shared_ptr<void>& layer);

  // The building as a location, then one location per floor (highest first), so that
  // buildings and floors are searchable and parents of the rooms inside them. Made once
  // and kept; making them enters the readable ids of the building and of each floor in
  // the location index.
  std::vector<std::shared_ptr<HXLocation>> getLocationsForBuildingAndFloors();
  // The building's own location: the first of getLocationsForBuildingAndFloors.
  std::shared_ptr<HXLocation> asLocationObject();
  std::vector<std::shared_ptr<HXLocation>> hxLocationObjects() const;
  void setHxLocationObjects(std::vector<std::shared_ptr<HXLocation>> locations);

 private:
  std::optional<std::string> administrativeId_;
  std::optional<std::string> externalId_;
  std::optional<std::string> buildingId_;
  std::optional<std::string> address_;
  Floors floors_;
  std::optional<std::string> name_;
  std::shared_ptr<HXPoint> anchor_;
  nlohmann::json bounds_;
  std::optional<std::string> venueId_;
  std::optional<double> defaultFloor_;
  HXLocationFields fields_;
  HXOutlineBounds outlineBounds_;

  // Display state, changed by map display while other threads may read the building.
  corvella::platform::Guarded<std::optional<double>> currentFloor_;
  corvella::platform::Guarded<std::int64_t> floorsReady_;
  corvella::platform::Guarded<std::weak_ptr<HXBuildingDelegate>> delegate_;
  corvella::platform::Guarded<std::weak_ptr<void>> map_;
  // Serialises getFloorArray's numbering of the floors.
  platform::Mutex floorsMutex_;  // getFloorArray's numbering of the floors
  // Guards the building's and floors' locations, made once.
  mutable platform::Mutex locationObjectsMutex_;  // hxLocationObjects_
  std::vector<std::shared_ptr<HXLocation>> hxLocationObjects_ CORVELLA_GUARDED_BY(locationObjectsMutex_);
};

}  // namespace corvella
