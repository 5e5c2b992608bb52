/*
 * Keeps a location store in step with a set of registered sources and answers searches from it.
 * Registration empties the store, moves one shared observer from the old sources to the new ones
 * and loads what they hold. Later reports come back through that observer, change the store and
 * then go on to the service's own observers. Status reports are first reduced to one aggregate
 * over the registered sources, which decides whether they are passed on.
 */
#include "core/service/location_service_impl.h"

#include <algorithm>

#include "core/search/location_search.h"

namespace CRCommon {

namespace {

// Passes a source's reports on to the service while the service exists.
class WeakServiceObserver : public LocationsObserver {
 public:
  explicit WeakServiceObserver(std::weak_ptr<LocationServiceImpl> service) : service_(std::move(service)) {}
  void onLocationsUpdated(const std::vector<Location>& locations,
                          const std::shared_ptr<LocationSource>& source) override {
    if (auto service = service_.lock()) service->onLocationsUpdated(locations, source);
  }
  void onLocationsDeleted(const std::vector<std::int32_t>& locationIds,
                          const std::shared_ptr<LocationSource>& source) override {
    if (auto service = service_.lock()) service->onLocationsDeleted(locationIds, source);
  }
  void onStatusChange(LocationSourceStatus status, const std::shared_ptr<LocationSource>& source) override {
    if (auto service = service_.lock()) service->onStatusChange(status, source);
  }

 private:
  // Weak because the service holds its sources by shared pointer: a source that keeps this
  // observer must not keep the service alive in turn. Each report locks it for the length of the
  // call and is dropped once the service is gone.
  std::weak_ptr<LocationServiceImpl> service_;
};

}  // namespace

std::shared_ptr<LocationService> LocationService::create() { return LocationServiceImpl::create(); }

std::shared_ptr<LocationServiceImpl> LocationServiceImpl::create() {
  return std::shared_ptr<LocationServiceImpl>(new LocationServiceImpl());
}

std::vector<std::int32_t> LocationServiceImpl::getLocations(const Query& query, const Filter& filter) const {
  return searchLocations(store_, query, filter);
}

void LocationServiceImpl::registerLocationSources(
    const std::vector<std::shared_ptr<LocationSource>>& sources) {
  // Emptied first: a source may report locations from within addLocationsObserver, and
  // they stay (refreshed by what getLocations then delivers).
  store_.clear();
  const std::shared_ptr<LocationsObserver> observer = sourceObserver();
  // Detaching comes before attaching so that a source in both the old and the new list ends up
  // registered.
  for (const auto& previous : sources_) previous->removeLocationsObserver(observer);
  for (const auto& source : sources) source->addLocationsObserver(observer);
  sources_ = sources;
  std::vector<std::vector<Location>> locationLists;
  locationLists.reserve(sources_.size());
  for (const auto& source : sources_) locationLists.push_back(source->getLocations());
  store_.storeLocations(std::move(locationLists));
}

// Created on first use, since weak_from_this yields an empty pointer until a shared_ptr owns the
// service, which is not yet so in the constructor. The same object is returned from then on, so
// the observer removed from a source is the one that was added.
const std::shared_ptr<LocationsObserver>& LocationServiceImpl::sourceObserver() {
  if (!sourceObserver_) sourceObserver_ = std::make_shared<WeakServiceObserver>(weak_from_this());
  return sourceObserver_;
}

void LocationServiceImpl::addLocationsObserver(const std::shared_ptr<LocationsObserver>& observer) {
  observers_.push_back(observer);
}

// Erases the first match only, so an observer added twice needs two removals; an unknown one is
// ignored.
void LocationServiceImpl::removeLocationsObserver(const std::shared_ptr<LocationsObserver>& observer) {
  const auto found = std::find(observers_.begin(), observers_.end(), observer);
  if (found != observers_.end()) observers_.erase(found);
}

void LocationServiceImpl::setGroups(const std::vector<Group>& groups) { store_.setGroups(groups); }

void LocationServiceImpl::onLocationsUpdated(const std::vector<Location>& locations,
                                             const std::shared_ptr<LocationSource>& source) {
  // The store changes before observers are told, so a search made from a callback already sees the
  // new locations.
  for (const auto& location : locations) store_.evaluateLocationForDataStore(location);
  for (const auto& observer : observers_) observer->onLocationsUpdated(locations, source);
}

void LocationServiceImpl::onLocationsDeleted(const std::vector<std::int32_t>& locationIds,
                                             const std::shared_ptr<LocationSource>& source) {
  for (const auto locationId : locationIds) store_.removeLocation(locationId);
  for (const auto& observer : observers_) observer->onLocationsDeleted(locationIds, source);
}

void LocationServiceImpl::onStatusChange(LocationSourceStatus status,
                                         const std::shared_ptr<LocationSource>& source) {
  std::vector<LocationSourceStatus> statuses;
  statuses.reserve(sources_.size());
  for (const auto& registered : sources_) statuses.push_back(registered->status());
  const LocationSourceStatus aggregate = aggregateSourceStatus(statuses);
  // With one source SYNCHRONISING and another IDLE, the aggregate is SYNCHRONISING; when the
  // second starts synchronising too, it stays so and observers hear nothing.
  if (aggregate == aggregateStatus_) return;
  aggregateStatus_ = aggregate;
  // Observers hear the change that was reported, not the aggregate.
  for (const auto& observer : observers_) observer->onStatusChange(status, source);
}

LocationSourceStatus aggregateSourceStatus(const std::vector<LocationSourceStatus>& statuses) {
  const auto count = [&statuses](LocationSourceStatus status) {
    return static_cast<std::size_t>(std::count(statuses.begin(), statuses.end(), status));
  };
  const std::size_t unavailable = count(LocationSourceStatus::UNAVAILABLE);
  const std::size_t synchronising = count(LocationSourceStatus::SYNCHRONISING);
  const std::size_t notInitialised = count(LocationSourceStatus::NOT_INITIALISED);
  const std::size_t other = statuses.size() - unavailable - synchronising - notInitialised;
  // An empty list ends here, as 0 equals 0, and gives UNAVAILABLE.
  if (statuses.size() == unavailable) return LocationSourceStatus::UNAVAILABLE;
  if (statuses.size() == synchronising) return LocationSourceStatus::SYNCHRONISING;
  if (statuses.size() == notInitialised) return LocationSourceStatus::NOT_INITIALISED;
  if (synchronising > 0) return LocationSourceStatus::SYNCHRONISING;
  // Reached only by a mix of UNAVAILABLE and NOT_INITIALISED. A single source in another state
  // makes the result IDLE: UNAVAILABLE, NOT_INITIALISED and IDLE leave other at 1.
  if (other == 0) return LocationSourceStatus::UNAVAILABLE;
  return LocationSourceStatus::IDLE;
}

}  // namespace CRCommon
