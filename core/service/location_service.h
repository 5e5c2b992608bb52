#pragma once
// The location core's service interfaces: the service the object layer owns, the
// sources it reads locations from and the observers that hear of their changes.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/records/location_records.h"
#include "platform/foundation/export.h"

namespace CRCommon {

class LocationSource;

class CORVELLA_EXPORT LocationsObserver {
 public:
  virtual ~LocationsObserver() = default;
  // These locations of the source are new or changed.
  virtual void onLocationsUpdated(const std::vector<Location>& locations,
                                  const std::shared_ptr<LocationSource>& source) = 0;
  // These ids are gone from the source.
  virtual void onLocationsDeleted(const std::vector<std::int32_t>& locationIds,
                                  const std::shared_ptr<LocationSource>& source) = 0;
  virtual void onStatusChange(LocationSourceStatus status, const std::shared_ptr<LocationSource>& source) = 0;
};

class CORVELLA_EXPORT LocationSource {
 public:
  virtual ~LocationSource() = default;
  // Every location the source holds now.
  virtual std::vector<Location> getLocations() = 0;
  virtual void addLocationsObserver(const std::shared_ptr<LocationsObserver>& observer) = 0;
  virtual void removeLocationsObserver(const std::shared_ptr<LocationsObserver>& observer) = 0;
  virtual LocationSourceStatus status() = 0;
  virtual std::int32_t sourceId() = 0;
};

// Keeps the locations of its sources and answers searches with location ids.
// Searches may run side by side; every other call must run alone.
class CORVELLA_EXPORT LocationService {
 public:
  // A new, empty service.
  static std::shared_ptr<LocationService> create();

  virtual ~LocationService() = default;
  // The ids of the matching locations, best first.
  virtual std::vector<std::int32_t> getLocations(const Query& query, const Filter& filter) const = 0;
  // Replaces the sources and reloads the store from them.
  virtual void registerLocationSources(const std::vector<std::shared_ptr<LocationSource>>& sources) = 0;
  virtual void addLocationsObserver(const std::shared_ptr<LocationsObserver>& observer) = 0;
  virtual void removeLocationsObserver(const std::shared_ptr<LocationsObserver>& observer) = 0;
  // Replaces the groups.
  virtual void setGroups(const std::vector<Group>& groups) = 0;
};

}  // namespace CRCommon
