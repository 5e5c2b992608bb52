#pragma once
// The buildings of one solution in one language, fetched once through a venue provider,
// and the tables offline routing reads from them: buildings by administrative id and the
// floor names of the steps.
//
// Floor names are kept per building: a position gets the name of the floor of that index
// in the building whose outline holds it; outside every building, the name of the last
// floor of that index in the provider's order.
//
// The tables are built on first read from the buildings held and rebuilt after
// setBuildings; safe from any thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXBuilding.h"
#include "platform/foundation/mutex.h"
#include "platform/mapkit/location_coordinate.h"

namespace corvella {

class HXVenueProvider;

class HXBuildingInfoCache : public std::enable_shared_from_this<HXBuildingInfoCache> {
 public:
  using Completion = std::function<void(std::shared_ptr<HXBuildingInfoCache>)>;
  using Buildings = std::vector<std::shared_ptr<HXBuilding>>;
  using FloorNames = std::map<std::int64_t, std::string>;

  // A new cache that fetches the solution's buildings and then calls the completion on
  // the main queue; none without a solution id (the completion then never runs).
  static std::shared_ptr<HXBuildingInfoCache> newWithSolutionId(const std::string& solutionId,
                                                                const std::string& language,
                                                                Completion completion);

  // Clears the buildings and the error, keeps the solution and language and fetches;
  // nothing without either.
  void setupWithSolutionId(const std::string& solutionId, const std::string& language, Completion completion);
  // Fetches the venues and then the buildings while no buildings are held (the completion
  // runs once they arrived); does nothing otherwise.
  void fetchBuildings(Completion completion);

  std::string solutionId() const;
  std::string language() const;
  // None before the first fetch, an empty list while one runs and after a failed one.
  std::optional<Buildings> buildings() const;
  // Drops the tables.
  void setBuildings(std::optional<Buildings> buildings);
  std::optional<HXError> error() const;
  std::shared_ptr<HXVenueProvider> venueProvider();

  // Lower-cased administrative id to building; a later building of the same id wins.
  std::map<std::string, std::shared_ptr<HXBuilding>> buildingFromBuildingId();
  // Floor index to floor name across all buildings; a later floor of the same index wins.
  FloorNames floorNameFromFloorNumber();
  // The floor name of the index in the building that holds the coordinate, else the
  // entry of floorNameFromFloorNumber.
  std::optional<std::string> floorNameAt(const platform::LocationCoordinate& coordinate,
                                         std::int64_t floorIndex);

 private:
  struct CoordinateHash {
    std::size_t operator()(const platform::LocationCoordinate& c) const {
      return std::hash<double>()(c.latitude) * 31 + std::hash<double>()(c.longitude);
    }
  };
  struct BuildingFloors {
    std::shared_ptr<HXBuilding> building;
    // The outline's box [west, south, east, north], widened a little towards the poles
    // (see floorNameAt); none when the building has no outline box.
    std::optional<std::vector<double>> box;
    FloorNames floorNames;
  };
  struct Tables {
    std::map<std::string, std::shared_ptr<HXBuilding>> buildingFromBuildingId;
    FloorNames floorNameFromFloorNumber;
    std::vector<BuildingFloors> floorsByBuilding;
    // The buildings (positions in floorsByBuilding) whose outline holds a position, for
    // the positions asked about so far: routes pass the same nodes again and again.
    mutable platform::Mutex holdersMutex;  // holders
    mutable std::unordered_map<platform::LocationCoordinate, std::vector<std::size_t>, CoordinateHash> holders
        CORVELLA_GUARDED_BY(holdersMutex);
  };
  // The positions of the buildings of `tables` whose outline holds the coordinate.
  static std::vector<std::size_t> buildingsHolding(const Tables& tables,
                                                   const platform::LocationCoordinate& coordinate);
  // The tables of the buildings held, built when missing.
  std::shared_ptr<const Tables> tables();

  mutable platform::Mutex mutex_;  // the fields below
  std::string solutionId_ CORVELLA_GUARDED_BY(mutex_);
  std::string language_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<Buildings> buildings_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<HXError> error_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<HXVenueProvider> venueProvider_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<const Tables> tables_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
