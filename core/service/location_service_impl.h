#pragma once
// The location core's service: keeps the store filled from its registered sources,
// follows their changes as their observer and answers searches.
//
// The service owns its sources, so the sources must not own the service: what it adds to
// a source is a small observer that holds the service weakly and passes every report on
// to it (once the service is gone, reports go nowhere).
#include <cstdint>
#include <memory>
#include <vector>

#include "core/service/location_service.h"
#include "core/store/location_store.h"

namespace CRCommon {

class LocationServiceImpl : public LocationService,
                            public LocationsObserver,
                            public std::enable_shared_from_this<LocationServiceImpl> {
 public:
  static std::shared_ptr<LocationServiceImpl> create();

  std::vector<std::int32_t> getLocations(const Query& query, const Filter& filter) const override;
  void registerLocationSources(const std::vector<std::shared_ptr<LocationSource>>& sources) override;
  void addLocationsObserver(const std::shared_ptr<LocationsObserver>& observer) override;
  void removeLocationsObserver(const std::shared_ptr<LocationsObserver>& observer) override;
  void setGroups(const std::vector<Group>& groups) override;

  void onLocationsUpdated(const std::vector<Location>& locations,
                          const std::shared_ptr<LocationSource>& source) override;
  void onLocationsDeleted(const std::vector<std::int32_t>& locationIds,
                          const std::shared_ptr<LocationSource>& source) override;
  void onStatusChange(LocationSourceStatus status, const std::shared_ptr<LocationSource>& source) override;

  // The store as searches read it.
  const LocationStore& store() const { return store_; }
  LocationSourceStatus aggregateStatus() const { return aggregateStatus_; }

 private:
  LocationServiceImpl() = default;
  // The observer added to the sources, made on first registration.
  const std::shared_ptr<LocationsObserver>& sourceObserver();

  LocationSourceStatus aggregateStatus_ = LocationSourceStatus::IDLE;
  LocationStore store_;
  std::vector<std::shared_ptr<LocationsObserver>> observers_;
  std::vector<std::shared_ptr<LocationSource>> sources_;
  std::shared_ptr<LocationsObserver> sourceObserver_;
};

// The status the sources' statuses add up to: all unavailable, all synchronising or all
// not initialised give that status; otherwise any synchronising source gives
// SYNCHRONISING, a mix of only unavailable and not initialised gives UNAVAILABLE, and
// anything else IDLE. No sources at all count as UNAVAILABLE.
LocationSourceStatus aggregateSourceStatus(const std::vector<LocationSourceStatus>& statuses);

}  // namespace CRCommon
