// The locations in view: the query after each camera rest, the data set shown, and the
// location service's reports of changed and deleted locations.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "Public/data/locations/HXFilter.h"
#include "Public/data/locations/HXLocationService.h"
#include "Public/data/locations/HXQuery.h"
#include "map/control/HXMapControl.h"
#include "platform/dispatch/dispatch_queue.h"

namespace corvella {

namespace {

// Data sets arriving closer together than this are applied once, the last of them.
constexpr std::chrono::milliseconds kLocationDataSettleTime{100};

// The bounds widened outward to a grid of 1/p degree, p = whole zoom x 50 + 1000, so that
// small camera moves ask the same question.
std::shared_ptr<HXMapExtend> queryExtent(const platform::MapCoordinateBounds& bounds, float zoom) {
  // Only the whole part of the zoom counts, so zooming within one level keeps the grid. At zoom
  // 17.8, p = 17 x 50 + 1000 = 1850: a north edge of 55.67612 times p is 103000.82, rounded up to
  // 103001, which gives 55.67622.
  const double p = std::trunc(zoom) * 50 + 1000;
  auto extent = std::make_shared<HXMapExtend>();
  extent->setNorth(std::ceil(bounds.northEast().latitude * p) / p);
  extent->setEast(std::ceil(bounds.northEast().longitude * p) / p);
  // Floor here and ceil above move each edge away from the view for negative coordinates too: a
  // west edge of -0.12345 at p = 1850 becomes -229 / 1850 = -0.12378. The extent therefore still
  // covers the whole view.
  extent->setSouth(std::floor(bounds.southWest().latitude * p) / p);
  extent->setWest(std::floor(bounds.southWest().longitude * p) / p);
  return extent;
}

}  // namespace

// Hands out a copy made under the lock, so callers work on it without holding the mutex. It is
// empty until the first camera rest.
std::optional<platform::MapCoordinateBounds> HXMapControl::lastIdledMapBounds() const {
  platform::MutexLock lock(idledBoundsMutex_);
  return lastIdledMapBounds_;
}

// Serves two kinds of call. A camera rest (true) records the new bounds and informs the
// application; a language change or location update (false) repeats the query for the bounds of
// the last rest.
void HXMapControl::updateViewsForMap(const std::shared_ptr<platform::MapView>& map, bool isMapViewEvent) {
  if (!map) return;
  if (isMapViewEvent) {
    {
      // The lock ends with this block, so the application's callback runs without it and
      // lastIdledMapBounds() below can take it again.
      platform::MutexLock lock(idledBoundsMutex_);
      lastIdledMapBounds_ = platform::MapCoordinateBounds(map->projection().visibleRegion());
    }
    const auto application = GMSMapViewDelegate();
    if (application && application->implements(platform::MapViewDelegate::Operation::IdleAtCameraPosition))
      application->idleAtCameraPosition(*map, map->camera());
  }
  // Before the first rest there is no area to ask about, so a call without a map event ends here.
  const auto bounds = lastIdledMapBounds();
  const auto service = locationService();
  if (!bounds || !service) return;

  auto filter = std::make_shared<HXFilter>();
  // The bounds are those of the last rest but the zoom is the camera's present one; the zoom
  // affects only how coarse the grid is.
  const auto extent = queryExtent(*bounds, map->camera().zoom);
  filter->setBounds(extent);
  // With no current floor the filter is left without one.
  if (currentFloor_) filter->setFloor(*currentFloor_);
  // The largest count the type holds, so the number of results is not capped.
  filter->setTake(std::numeric_limits<std::uint64_t>::max());
  filter->setIgnoreLocationSearchableStatus(true);
  std::weak_ptr<HXMapControl> weakSelf = weak_from_this();
  service->iGetLocationsUsingQuery(std::make_shared<HXQuery>(), filter,
                                   [weakSelf](Locations locations, std::optional<HXError> error) {
                                     // The answer may come after the control is gone, hence the
                                     // weak reference. On an error nothing changes: the shown data
                                     // stays and the pending updates wait for a later query.
                                     const auto self = weakSelf.lock();
                                     if (!self || error) return;
                                     // Has to run before the list is moved into the data set
                                     // below, after which `locations` can no longer be relied on.
                                     self->updateLiveSubscriptionsForLocations(locations);
                                     self->notifyPendingMapUpdates();
                                     auto data = std::make_shared<HXLocationDataset>(std::move(locations));
                                     self->onLocationsReady(data);
                                     self->resolveVenueFromLocations(data);
                                   });
  // The building under the camera decides the floor.
  if (isMapViewEvent && venueCollection_ && venueProvider_) venueProvider_->getBuildingWithinBounds(*extent);
}

// Each call cancels the waiting one and starts the settle time afresh. Sets arriving at 0, 60 and
// 120 ms lead to one application at about 220 ms, with the third.
void HXMapControl::onLocationsReady(const std::shared_ptr<HXLocationDataset>& locations) {
  checkDataFetch(static_cast<unsigned>(HXMapDataFetch::Locations));
  pendingLocationDataCall_.cancel();
  pendingLocationData_ = locations;
  std::weak_ptr<HXMapControl> weakSelf = weak_from_this();
  pendingLocationDataCall_ = platform::DelayedCall::schedule(
      platform::DispatchQueue::main(), kLocationDataSettleTime, [weakSelf, locations] {
        const auto self = weakSelf.lock();
        if (!self) return;
        // Cleared only while it is still this set, compared by pointer, so a different set stored
        // meanwhile is kept. If the solution is still missing, setLocationData stores this one
        // again.
        if (self->pendingLocationData_ == locations) self->pendingLocationData_.reset();
        // This only queues its work, so the two calls after it run before the new set becomes
        // locationData_; they depend on the selected location alone.
        self->setLocationData(locations);
        self->performMarkerSelectionForLocation(self->selectedLocation_);
        self->displayOutlineForLocation(self->selectedLocation_);
      });
}

// Applied in a later turn of the main queue; before the solution it waits for it.
void HXMapControl::setLocationData(const std::shared_ptr<HXLocationDataset>& locations) {
  std::weak_ptr<HXMapControl> weakSelf = weak_from_this();
  platform::DispatchQueue::main().async([weakSelf, locations] {
    const auto self = weakSelf.lock();
    if (!self) return;
    // The set is parked as the pending one, and locationData_ and the markers stay as they were.
    if (!self->solution_) {
      self->pendingLocationData_ = locations;
      return;
    }
    self->locationData_ = locations;
    // Eligibility is worked out before the redraw because the redraw takes its snapshot from the
    // eligible list. A search result that isn't empty stays in charge of what is shown, even over
    // new data.
    if (!self->searchResult_ || self->searchResult_->empty()) {
      self->setupLocationsEligibleForDisplay();
      self->redrawMarkerIcons();
    } else {
      self->showSearchResult(false);
    }
  });
}

void HXMapControl::onLocationsUpdate(const Locations& locations, const std::shared_ptr<HXLocationSource>&) {
  std::weak_ptr<HXMapControl> weakSelf = weak_from_this();
  platform::DispatchQueue::main().async([weakSelf, locations] {
    const auto self = weakSelf.lock();
    if (!self) return;
    // One record per location: the latest.
    auto& pending = self->pendingMapUpdateLocations_;
    for (const auto& location : locations) {
      if (!location) continue;
      // The held id must exist before the two are compared, since two empty optionals are equal
      // and locations without ids would replace one another. With A1 and B1 pending, a report of
      // A2 and C1 leaves A2, B1, C1.
      const auto same = std::find_if(pending.begin(), pending.end(), [&](const auto& held) {
        return held->locationId() && held->locationId() == location->locationId();
      });
      if (same != pending.end()) {
        *same = location;
      } else {
        pending.push_back(location);
      }
    }
    // The query's completion passes the pending records on. Before the first rest they simply
    // wait, and the query of that rest picks them up.
    if (self->lastIdledMapBounds()) self->updateViewsForMap(self->map_, false);
  });
}

void HXMapControl::onLocationsDelete(const std::vector<std::string>& locationIds,
                                     const std::shared_ptr<HXLocationSource>&) {
  std::weak_ptr<HXMapControl> weakSelf = weak_from_this();
  platform::DispatchQueue::main().async([weakSelf, locationIds] {
    const auto self = weakSelf.lock();
    if (!self || !self->locationData_ || !self->locationData_->list()) return;
    // A set keeps the check for each shown location cheap however many ids were deleted.
    const std::unordered_set<std::string> deleted(locationIds.begin(), locationIds.end());
    const auto& shown = *self->locationData_->list();
    Locations remaining;
    for (const auto& location : shown) {
      // A location without an id can't be named in a deletion and stays; null entries are dropped
      // and count as removed in the size check below.
      if (location && !(location->locationId() && deleted.contains(*location->locationId())))
        remaining.push_back(location);
    }
    // Ids that aren't shown cause no redraw. The remaining locations go in as a new data set,
    // straight to setLocationData and so without the settle time.
    if (remaining.size() < shown.size())
      self->setLocationData(std::make_shared<HXLocationDataset>(std::move(remaining)));
  });
}

// Pending locations outside the view or on another floor aren't passed on; they stay in the list
// for a later query, when the view or floor may have changed.
void HXMapControl::notifyPendingMapUpdates() {
  if (!pendingMapUpdateLocations_.empty())
    notifyMapUpdates(locationsFilteredByViewport(pendingMapUpdateLocations_));
}

void HXMapControl::notifyMapUpdates(const Locations& locations) {
  std::weak_ptr<HXMapControl> weakSelf = weak_from_this();
  platform::DispatchQueue::main().async([weakSelf, locations] {
    const auto self = weakSelf.lock();
    if (!self) return;
    // The live appearance is updated first, so the application is told after that step, and the
    // records leave the pending list last.
    self->updateLiveAppearanceForLocations(locations);
    const auto listener = self->delegate();
    if (listener && listener->implements(HXMapControlDelegate::Operation::WillUpdateLocationsOnMap))
      listener->willUpdateLocationsOnMap(locations);
    auto& pending = self->pendingMapUpdateLocations_;
    // Compares pointers, not ids. If A1 was handed over and A2 replaced it in the list before this
    // task ran, A2 doesn't match and stays for the next round.
    std::erase_if(pending, [&](const auto& held) {
      return std::find(locations.begin(), locations.end(), held) != locations.end();
    });
  });
}

// The locations in the last resting view, widened by 0.0001 degree each way, on the
// current floor (a location without a floor is on every floor).
HXMapControl::Locations HXMapControl::locationsFilteredByViewport(const Locations& locations) const {
  platform::MapCoordinateBounds bounds;
  {
    // The bounds are copied under the lock so that the walk over the locations runs without it.
    platform::MutexLock lock(idledBoundsMutex_);
    if (!lastIdledMapBounds_) return {};
    bounds = *lastIdledMapBounds_;
  }
  constexpr double kMargin = 0.0001;
  // Each call stretches the box to one more corner: a north edge of 55.6761 becomes 55.6762, a
  // south edge of 55.6750 becomes 55.6749. In latitude the margin is about 11 metres.
  bounds = bounds.including({bounds.northEast().latitude + kMargin, bounds.northEast().longitude + kMargin})
               .including({bounds.southWest().latitude - kMargin, bounds.southWest().longitude - kMargin});
  Locations kept;
  for (const auto& location : locations) {
    const auto& point = location ? location->geometry() : nullptr;
    if (!point || !bounds.containsCoordinate(point->getCoordinate())) continue;
    const auto floor = location->floor();
    // While no floor is current, only locations without a floor pass.
    if (!floor || (currentFloor_ && *floor == *currentFloor_)) kept.push_back(location);
  }
  return kept;
}

}  // namespace corvella
