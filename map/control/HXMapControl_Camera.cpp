// The camera moves of the map control: onto a location and its floor, onto an area only
// when it is not in view already, and onto the search result, which is shown in place of
// the location data.
#include "map/control/HXMapControl.h"
#include "map/markers/HXLocationMarkerManager.h"
#include "platform/mapkit/camera_update.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella {

namespace {

// Room left around a search result fitted into view, and around an area too large for it.
constexpr double kSearchResultPadding = 80;
constexpr double kAreaInset = 44;

}  // namespace

// Bounds are fitted with no padding. The camera move and the floor change are independent: a
// location without bounds can still switch the floor, and one without a floor still moves the
// camera.
void HXMapControl::goTo(const std::shared_ptr<HXLocation>& location) {
  if (!location) return;
  if (const auto bounds = location->getCoordinateBounds())
    map_->animateWithCameraUpdate(platform::CameraUpdate::fitBounds(*bounds, 0));
  const auto floor = location->floor();
  // While no current floor is set, the comparison is unequal, so the location's floor is applied.
  if (!floor || static_cast<std::int32_t>(*floor) == currentFloor_) return;
  setCurrentFloor(static_cast<std::int32_t>(*floor));
  if (const auto selector = effectiveFloorSelector(); selector && currentFloor_)
    selector->setFloor(*currentFloor_);
}

void HXMapControl::showAreaOfLocation(const std::shared_ptr<HXLocation>& location) {
  if (!location) return;
  const auto point = location->geometry();
  showAreaOfCoordinateBounds(location->getCoordinateBounds(),
                             point ? point->getCoordinate() : platform::LocationCoordinate{}, false);
}

// Leaves the camera alone when the area is fully in view, unless `forceZoom` is set. Otherwise it
// refits the zoom if the area is larger than the view or `forceZoom` is set, and just pans to
// `center` if the area would fit.
void HXMapControl::showAreaOfCoordinateBounds(const std::optional<platform::MapCoordinateBounds>& bounds,
                                              const platform::LocationCoordinate& center, bool forceZoom) {
  if (!bounds || !bounds->isValid()) return;
  const auto region = map_->projection().visibleRegion();
  // The corners follow the outline of the view in order; swapping two would make the polygon cross
  // itself and spoil the containment test below.
  const platform::MapPath view{region.nearLeft, region.farLeft, region.farRight, region.nearRight};
  const auto northEast = bounds->northEast();
  const auto southWest = bounds->southWest();
  const platform::LocationCoordinate corners[] = {northEast,
                                                  southWest,
                                                  {northEast.latitude, southWest.longitude},
                                                  {southWest.latitude, northEast.longitude}};
  bool inView = true;
  for (const auto& corner : corners) inView = inView && platform::geometryContainsLocation(corner, view);
  if (!forceZoom && inView) return;

  const auto current = map_->camera();
  // Spans are compared in degrees: an area 0.012 high in a view 0.010 high counts as taller and is
  // refitted, while one 0.008 high and narrow enough is only panned to.
  const bool taller =
      northEast.latitude - southWest.latitude > region.farRight.latitude - region.nearRight.latitude;
  const bool wider =
      northEast.longitude - southWest.longitude > region.farRight.longitude - region.farLeft.longitude;
  std::optional<platform::CameraPosition> camera = current;
  if (forceZoom || taller || wider) {
    camera = map_->cameraForBounds(*bounds, {kAreaInset, kAreaInset, kAreaInset, kAreaInset});
  } else {
    // Only the target changes here, so the current zoom is kept.
    camera->target = center;
  }
  if (!camera) return;
  // Carries the present rotation and tilt over to a camera computed from the bounds.
  camera->bearing = current.bearing;
  camera->viewingAngle = current.viewingAngle;
  map_->animateToCameraPosition(*camera);
}

void HXMapControl::setSearchResult(const std::optional<Locations>& result) {
  // An empty result also clears the selection; only a missing one leaves it as it is.
  if (result) setSelectedLocation(nullptr);
  updateSearchResultOnMap(result);
}

void HXMapControl::updateSearchResultOnMap(const std::optional<Locations>& result) {
  // Must run before `searchResult_` is replaced, because the old list tells which locations to
  // take off the map.
  if (searchResult_) {
    for (const auto& location : *searchResult_) {
      if (location) markerMngr_->removeLocationFromMap(location);
    }
  }
  searchResult_ = result;
  showSearchResult(false);
}

// The camera moves only with `fit`. Eligibility and icons are refreshed even for a missing or
// empty result, so clearing a search takes effect too.
void HXMapControl::showSearchResult(bool fit) {
  if (searchResult_ && !searchResult_->empty()) {
    const std::int32_t floor = currentFloor_.value_or(0);
    const bool single = searchResult_->size() == 1;
    platform::MapCoordinateBounds bounds;
    for (const auto& location : *searchResult_) {
      if (!location) continue;
      if (single) {
        // A single result is drawn as one and its marker selected.
        addLocationToMap(location);
        markerMngr_->updateViewForLocation(location, map_, floor, true);
        const auto marker = markerMngr_->markerForLocation(location);
        if (map_->selectedMarker() != marker) map_->setSelectedMarker(marker);
      }
      // Locations without geometry don't count towards the bounds.
      if (const auto point = location->geometry()) bounds = bounds.including(point->getCoordinate());
    }
    if (fit && bounds.isValid())
      map_->animateWithCameraUpdate(platform::CameraUpdate::fitBounds(bounds, kSearchResultPadding));
  }
  // While a search result is set, only its locations are eligible.
  setupLocationsEligibleForDisplay();
  redrawMarkerIcons();
}

}  // namespace corvella
