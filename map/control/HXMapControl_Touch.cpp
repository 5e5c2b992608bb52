// What the map-view delegate's taps need of the map control: the selected location and its
// marker, the location behind a marker and the camera moves that show a location's area.
#include <algorithm>
#include <array>

#include "map/control/HXMapControl.h"
#include "map/markers/HXLocationMarkerManager.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella {

// Stand-in until the selection lands.
void HXMapControl::setSelectedLocation(const std::shared_ptr<HXLocation>& location) {
  // Compares pointers, so another object with the same id counts as a new selection.
  if (location == selectedLocation_) return;
  selectedLocation_ = location;
  // The selection is kept even without a map view; only the work on the map is left out.
  if (!map_) return;
  std::shared_ptr<platform::Marker> marker;
  if (location && markerMngr_) marker = markerMngr_->markerForLocation(location);
  // A marker that isn't on the map can't be selected; then, as when the selection is cleared, the
  // map view's selected marker is reset to none.
  map_->setSelectedMarker(marker && marker->map() ? marker : nullptr);
  // Must precede the redraw, which reads the eligible list this call sets up.
  setupLocationsEligibleForDisplay();
  redrawMarkerIcons();
}

// Stand-in until the selection lands.
void HXMapControl::updateSelectedLocationOnMap(const std::shared_ptr<HXLocation>& location) {
  // A null location leaves the selected marker as it is, but the eligible list and the markers are
  // still renewed.
  if (location && map_ && markerMngr_) map_->setSelectedMarker(markerMngr_->markerForLocation(location));
  setupLocationsEligibleForDisplay();
  redrawMarkerIcons();
}

// Stand-in until the selection lands.
std::shared_ptr<HXLocation> HXMapControl::getLocation(const std::shared_ptr<platform::Marker>& marker) const {
  if (!marker || !markerMngr_) return nullptr;
  // Tried first, so the selected location is found even when neither the data set nor the search
  // result holds it.
  if (selectedLocation_ && markerMngr_->markerForLocation(selectedLocation_) == marker)
    return selectedLocation_;
  if (!locationData_ || !locationData_->list()) return nullptr;
  // Goes from location to marker, asking the manager about one location after another until the
  // marker matches, so the cost grows with the lists.
  const auto matches = [&](const std::shared_ptr<HXLocation>& location) {
    return location && markerMngr_->markerForLocation(location) == marker;
  };
  const auto& list = *locationData_->list();
  if (const auto found = std::find_if(list.begin(), list.end(), matches); found != list.end()) return *found;
  // Reached only when the data set has no match, so a location in both lists is returned from the
  // data set.
  if (searchResult_) {
    const auto found = std::find_if(searchResult_->begin(), searchResult_->end(), matches);
    if (found != searchResult_->end()) return *found;
  }
  return nullptr;
}

// Stand-in until the selection lands.
void HXMapControl::showAreaOfLocation(const std::shared_ptr<HXLocation>& location) {
  if (!location) return;
  const auto point = location->geometry();
  // Without forced zoom the camera stays put if the area is already in view. The point matters
  // only when the area would fit but lies partly outside.
  showAreaOfCoordinateBounds(location->getCoordinateBounds(),
                             point ? point->getCoordinate() : platform::kLocationCoordinateInvalid, false);
}

// Stand-in until the selection lands.
void HXMapControl::showAreaOfCoordinateBounds(const std::optional<platform::MapCoordinateBounds>& bounds,
                                              const platform::LocationCoordinate& centerCoordinate,
                                              bool forceZoom) {
  if (!bounds || !bounds->isValid() || !map_) return;
  const auto region = map_->projection().visibleRegion();
  // The corners go round the view in order, forming a four-sided outline. A turned or tilted view
  // isn't a latitude and longitude box, so the corners are tested against this outline.
  const platform::MapPath view({region.nearLeft, region.farLeft, region.farRight, region.nearRight});
  const auto northEast = bounds->northEast();
  const auto southWest = bounds->southWest();
  const std::array<platform::LocationCoordinate, 4> corners = {
      northEast, southWest, platform::LocationCoordinate{northEast.latitude, southWest.longitude},
      platform::LocationCoordinate{southWest.latitude, northEast.longitude}};
  const bool inView = std::all_of(corners.begin(), corners.end(), [&](const auto& corner) {
    return platform::geometryContainsLocation(corner, view);
  });
  if (!forceZoom && inView) return;
  // One side too long is enough: an area 0.004 degree high in a view spanning 0.003 needs another
  // zoom, however narrow it is.
  const bool larger =
      northEast.latitude - southWest.latitude > region.farRight.latitude - region.nearRight.latitude ||
      northEast.longitude - southWest.longitude > region.farRight.longitude - region.farLeft.longitude;
  // Starts from the present camera and replaces only target and zoom, so its other values carry
  // over.
  platform::CameraPosition camera = map_->camera();
  if (forceZoom || larger) {
    // Leaves 44 on each side of the area. When no camera fits, the map doesn't move.
    const auto fitted = map_->cameraForBounds(*bounds, {44, 44, 44, 44});
    if (!fitted) return;
    camera.target = fitted->target;
    camera.zoom = fitted->zoom;
  } else {
    // The area fits at the present zoom, so the camera only pans.
    camera.target = centerCoordinate;
  }
  map_->animateToCameraPosition(camera);
}

}  // namespace corvella
