// The content chain: solution, then venues, then buildings; the locations in view arrive
// on their own. The content is ready once all four have come.
#include <algorithm>

#include "Public/data/entry/Corvella.h"
#include "map/control/HXLoadIndicator.h"
#include "map/control/HXMapControl.h"
#include "platform/foundation/text.h"

namespace corvella {

// Loads what the map needs and tells the delegate when it is complete. The overloads that take
// providers store them and, like the other entry points, end in the one with a solution id and a
// venue, which refills requiredDataFetchList_ and asks for the solution. From there each answer
// triggers the next request: onSolutionsReady asks for the venues, and setVenueCollection asks for
// the buildings. Each arriving part is struck off through checkDataFetch, and the empty list makes
// setMapContentReady report. The list is guarded by fetchMutex_.
void HXMapControl::setupMapWith(const std::optional<std::string>& solutionId) {
  setupMapWith(solutionId, std::optional<std::string>());
}

void HXMapControl::setupMapWithVenue(const std::optional<std::string>& venue) {
  setupMapWith(Corvella::getCorvellaAPIKey(), venue);
}

void HXMapControl::setupMapWith(const std::shared_ptr<HXLocationsProvider>& locations,
                                const std::shared_ptr<HXVenueProvider>& venues,
                                const std::shared_ptr<HXRoutingProvider>&) {
  setLocationsProvider(locations);
  venueProvider_ = venues;
  setupMapWith(solutionId_, venue_);
}

void HXMapControl::setupMapWith(const std::optional<std::string>& solutionId,
                                const std::optional<std::string>& venue,
                                const std::shared_ptr<HXLocationsProvider>& locations,
                                const std::shared_ptr<HXVenueProvider>& venues,
                                const std::shared_ptr<HXRoutingProvider>& routing) {
  // Both ids are stored first because the overload called next reads them from the members.
  solutionId_ = solutionId;
  venue_ = venue;
  setupMapWith(locations, venues, routing);
}

void HXMapControl::resetMap(const platform::Notification&) { setupMapWith(Corvella::getCorvellaAPIKey()); }

void HXMapControl::setupMapWith(const std::optional<std::string>& solutionId,
                                const std::optional<std::string>& venue) {
  {
    // The list is filled before anything is requested, so that an answer finds its entry to strike
    // off. A repeated setup starts again from all four.
    platform::MutexLock lock(fetchMutex_);
    requiredDataFetchList_ = {
        static_cast<unsigned>(HXMapDataFetch::Solution), static_cast<unsigned>(HXMapDataFetch::Venues),
        static_cast<unsigned>(HXMapDataFetch::Buildings), static_cast<unsigned>(HXMapDataFetch::Locations)};
  }
  venue_ = venue;
  solutionId_ = solutionId;

  if (!solutionProvider_) solutionProvider_ = std::make_shared<HXSolutionProvider>();
  // Without a solution the chain stops here, until the network comes back
  // (setIsNetworkReachable).
  std::weak_ptr<HXMapControl> weakSelf = weak_from_this();
  // The request holds the control weakly; an answer that arrives after the control is gone is
  // ignored.
  solutionProvider_->getSolutionWithCompletion(
      [weakSelf](std::shared_ptr<HXSolution> solution, std::optional<HXError> error) {
        const auto self = weakSelf.lock();
        if (!self) return;
        if (!error && solution) {
          self->onSolutionsReady(solution);
        } else {
          self->reportMissingSolution(error);
        }
      });
  if (!venueProvider_) venueProvider_ = std::make_shared<HXVenueProvider>();
  if (!venueProvider_->delegate()) venueProvider_->setDelegate(weak_from_this());
  loader_->start();
  // Setup can run many times, for instance through resetMap, so the position provider is added
  // only if it is not in the list yet.
  if (const auto provider = Corvella::positionProvider();
      provider &&
      std::find(positionProviders_.begin(), positionProviders_.end(), provider) == positionProviders_.end())
    addPositionProvider(provider);
}

void HXMapControl::reportMissingSolution(const std::optional<HXError>& error) {
  const auto listener = delegate();
  // An absent error, as when the answer has neither error nor solution, is reported as
  // SolutionNotLoaded.
  if (listener && listener->implements(HXMapControlDelegate::Operation::OnError))
    listener->onError(error.value_or(HXSDKError(HXErrorCode::SolutionNotLoaded)));
}

void HXMapControl::onSolutionsReady(const std::shared_ptr<HXSolution>& solution) {
  setIsWatermarkEnabled(!(solution && solution->whiteLabel()));
  // Only a solution takes its fetch off the list: without one the content is never ready.
  if (solution) checkDataFetch(static_cast<unsigned>(HXMapDataFetch::Solution));
  // The solution is set before its type rules are taken: setDisplayRule looks at solution_, and
  // without one it would put the rules on the pending list that takeSolutionTypeRules has just
  // emptied.
  setSolution(solution);
  if (solution) takeSolutionTypeRules(*solution);
  // Location data that came before the solution is handed over now, once the type rules are in
  // place.
  if (pendingLocationData_) setLocationData(pendingLocationData_);
  venueProvider_->getVenues();
}

void HXMapControl::onVenuesReady(const std::shared_ptr<HXVenueCollection>& venues) {
  checkDataFetch(static_cast<unsigned>(HXMapDataFetch::Venues));
  setupWatermark();
  setVenueCollection(venues);
}

void HXMapControl::setVenueCollection(const std::shared_ptr<HXVenueCollection>& venues) {
  venueCollection_ = venues;
  if (initialCameraPos_.target.latitude == 0) {
    // A map view that starts at latitude 0 has no place of its own to show: it shows the
    // venue asked for, else the solution's first venue.
    if (venueWithKey(venue_)) {
      setVenue(venue_);
    } else if (venues && !venues->venues().empty() && venues->venues().front()) {
      fitCameraToVenue(*venues->venues().front());
    }
  }
  if (!effectiveFloorSelector()) createDefaultFloorSelector();
  // The floor and its tiles are applied anew for the new venues.
  floorTileLayers_.clear();
  const auto floor = currentFloor_;
  // The floor is cleared before it is handed back, so setCurrentFloor meets a changed value: with
  // floor 10 shown, currentFloor_ is empty when 10 is set again.
  currentFloor_.reset();
  setCurrentFloor(floor);
  venueProvider_->getBuildings();
}

void HXMapControl::onBuildingsReady(const std::vector<std::shared_ptr<HXBuilding>>& buildings) {
  checkDataFetch(static_cast<unsigned>(HXMapDataFetch::Buildings));
  // The buildings go to the venue that venue_ names. If no venue matches they are not stored, yet
  // the fetch still counts as done.
  if (const auto shown = venueWithKey(venue_)) shown->setBuildings(buildings);
}

// Keeps venue_ if a location of type VENUE has it as its first alias, whatever the case of the
// letters: "Tower" matches "tower". Otherwise the first such location in the list supplies the
// venue. Locations without a type are passed over.
void HXMapControl::resolveVenueFromLocations(const std::shared_ptr<HXLocationDataset>& locations) {
  if (!locations || !locations->list()) return;
  std::shared_ptr<HXLocation> firstVenue;
  for (const auto& location : *locations->list()) {
    if (!location || location->type() != "VENUE") continue;
    if (!firstVenue) firstVenue = location;
    const auto& aliases = location->aliases();
    if (venue_ && !aliases.empty() && platform::lowerAscii(aliases.front()) == platform::lowerAscii(*venue_))
      return;
  }
  if (firstVenue && !firstVenue->aliases().empty()) setVenue(firstVenue->aliases().front(), false);
}

// A fetch that is no longer listed changes nothing, so a repeated answer does no harm to the
// count. With solution and venues in, two entries remain and ready is false.
void HXMapControl::checkDataFetch(unsigned fetch) {
  bool ready = false;
  {
    platform::MutexLock lock(fetchMutex_);
    const auto at = std::find(requiredDataFetchList_.begin(), requiredDataFetchList_.end(), fetch);
    if (at != requiredDataFetchList_.end()) requiredDataFetchList_.erase(at);
    ready = requiredDataFetchList_.empty();
  }
  // Called after the lock is released, because it can reach the delegate, which may start a new
  // setup and take the same mutex.
  setMapContentReady(ready);
}

void HXMapControl::setMapContentReady(bool ready) {
  // The delegate hears once per change to ready. After a second setup the first fetch leaves three
  // entries, which turns the flag back to false and lets a later completion be reported again.
  if (ready == mapContentReady_) return;
  mapContentReady_ = ready;
  if (ready) {
    const auto listener = delegate();
    if (listener && listener->implements(HXMapControlDelegate::Operation::MapContentReady))
      listener->mapContentReady();
  }
  loader_->stop();
  updateViewsForMap(map_, true);
}

std::shared_ptr<HXLocationsProvider> HXMapControl::locationsProvider() const {
  return Corvella::locationsProvider();
}

void HXMapControl::setLocationsProvider(const std::shared_ptr<HXLocationsProvider>& provider) {
  // The provider belongs to the SDK's entry point, not to this control, so the change reaches
  // everyone who asks Corvella for it.
  Corvella::setLocationsProvider(provider);
}

std::shared_ptr<HXLocationService> HXMapControl::locationService() const {
  return Corvella::locationService();
}

}  // namespace corvella
