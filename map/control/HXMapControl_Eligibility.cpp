// Which locations take part in the next marker redraw: those of the search result, else of
// the location data, that show at the camera's zoom on the current floor and lie in view;
// and the selected location always. Markers of locations that dropped out leave the map.
#include <unordered_set>

#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "map/control/HXMapControl.h"
#include "map/markers/HXLocationMarkerManager.h"

namespace corvella {

namespace {

// Decides which locations the marker redraw works with and keeps two lists in step:
// locationsEligibleForDisplay_ and, at the same positions, their markers.
// setupLocationsEligibleForDisplay runs each candidate through isEligible, which also attaches the
// accepted ones to the map, then adds the selected location and removes the ids that were in the
// previous list but not in the new one. addLocationToMap also makes the control the delegate of
// the location's rule. While mapLocationsHidden_ is set, the rebuild does nothing and the old list
// stays.
std::vector<std::shared_ptr<HXPolygonGeometry>> polygonsOf(const HXLocation& location) {
  if (location.hx_multiPolygon()) return location.hx_multiPolygon()->polygons();
  if (location.hx_polygon()) return {location.hx_polygon()};
  return {};
}

}  // namespace

void HXMapControl::addLocationToMap(const std::shared_ptr<HXLocation>& location) {
  addLocationToMap(location, currentFloor_.value_or(0));
}

void HXMapControl::addLocationToMap(const std::shared_ptr<HXLocation>& location, std::int32_t floor) {
  if (!location) return;
  markerMngr_->addLocation(location, map_, floor);
  if (const auto rule = getEffectiveDisplayRuleForLocation(*location);
      rule && rule->delegate().lock().get() != static_cast<HXLocationDisplayRuleDelegate*>(this))
    rule->setDelegate(weak_from_this());
}

void HXMapControl::setupLocationsEligibleForDisplay() {
  // Hidden markers stay off the map whatever asks for a rebuild (a camera rest, a new
  // selection); showing them again puts them back.
  if (mapLocationsHidden_) return;
  // The old ids are saved before the list is cleared, for the comparison at the end. Locations
  // without an id cannot be compared and are left out.
  std::unordered_set<std::string> previous;
  for (const auto& location : locationsEligibleForDisplay_) {
    if (location->locationId()) previous.insert(*location->locationId());
  }
  locationsEligibleForDisplay_.clear();

  const double zoom = map_->camera().zoom;
  const auto visible = platform::MapCoordinateBounds(map_->projection().visibleRegion());
  const std::int32_t floor = currentFloor_.value_or(0);
  const bool searching = searchResult_.has_value();
  const Locations none;
  // The conditional mixes a member with a temporary, so it yields a copy, which the reference
  // keeps alive to the end of the method.
  const Locations& candidates = searching       ? *searchResult_
                                : locationData_ ? locationData_->list().value_or(none)
                                                : none;
  std::unordered_set<std::string> now;
  auto markers = std::make_shared<std::vector<std::shared_ptr<platform::Marker>>>();
  eligibleMarkersGeneration_ = markerMngr_->markerTableGeneration();
  for (const auto& location : candidates) {
    std::shared_ptr<platform::Marker> marker;
    if (!location || !isEligible(location, searching, zoom, floor, visible, marker)) continue;
    locationsEligibleForDisplay_.push_back(location);
    // A marker already looked up by isEligible is used again; a location accepted for its polygon
    // may come without one and is looked up here.
    markers->push_back(marker ? std::move(marker) : markerMngr_->markerForLocation(location));
    if (location->locationId()) now.insert(*location->locationId());
  }
  // The selected location is added only if the loop did not take it already, so it is not listed
  // twice. Its id joins the new set, which also keeps it from being dropped below.
  if (selectedLocation_ && selectedLocation_->locationId() &&
      !now.contains(*selectedLocation_->locationId())) {
    locationsEligibleForDisplay_.push_back(selectedLocation_);
    markers->push_back(markerMngr_->markerForLocation(selectedLocation_));
    now.insert(*selectedLocation_->locationId());
    if (!markerMngr_->markerForLocation(selectedLocation_)->map()) addLocationToMap(selectedLocation_, floor);
    markerMngr_->updateViewForLocation(selectedLocation_, map_, floor, true);
  }
  // The list is replaced as a whole, so anyone still holding the former one sees it unchanged.
  eligibleMarkers_ = std::move(markers);
  std::vector<std::string> dropped;
  // With a, b and c before and b, c and d now, only a is removed.
  for (const auto& id : previous) {
    if (!now.contains(id)) dropped.push_back(id);
  }
  if (!dropped.empty()) markerMngr_->removeLocationsByIds(dropped);
}

// One candidate's test. A location attached here that shows is eligible in this rebuild.
bool HXMapControl::isEligible(const std::shared_ptr<HXLocation>& location, bool searching, double zoom,
                              std::int32_t floor, const platform::MapCoordinateBounds& visible,
                              std::shared_ptr<platform::Marker>& marker) {
  // Search results skip the zoom and floor test. If the marker is still not on the map after being
  // added, the location can yet qualify by its polygon or 2D model below.
  if (searching || markerMngr_->shouldLocationShowAtZoomLevel(location, zoom, floor)) {
    marker = markerMngr_->markerForLocation(location);
    addLocationToMap(location, floor);
    if (searching) markerMngr_->updateViewForLocation(location, map_, floor, true);
    if (marker->map()) return true;
  }
  if (!markerMngr_->shouldLocationShowPolygonAtZoomLevel(location, zoom, floor) &&
      !markerMngr_->shouldLocationShow2DModelAtZoomLevel(location, static_cast<float>(zoom), floor))
    return false;
  const auto polygons = polygonsOf(*location);
  if (!polygons.empty()) {
    for (const auto& polygon : polygons) {
      const auto path = polygon ? polygon->gmsPathForPath() : nullptr;
      // Bounding boxes are compared, not outlines: a polygon whose box touches the view counts
      // even if its shape lies just outside.
      if (path && platform::MapCoordinateBounds(*path).intersectsBounds(visible)) {
        addLocationToMap(location, floor);
        return true;
      }
    }
    // A location with polygons is judged by them alone; its point is not tried.
    return false;
  }
  const auto& point = location->geometry();
  // Without polygons, only a "poi" whose point lies in view qualifies.
  if (location->locationBaseTypeString() == "poi" && point &&
      visible.containsCoordinate(point->getCoordinate())) {
    addLocationToMap(location, floor);
    return true;
  }
  return false;
}

void HXMapControl::setMapLocationsHidden(bool hidden) {
  // The flag is set before the early return, so hiding also holds for locations that arrive later:
  // the rebuild checks it.
  mapLocationsHidden_ = hidden;
  if (!locationData_ || !locationData_->list()) return;
  for (const auto& location : *locationData_->list()) {
    if (!location) continue;
    if (hidden) {
      markerMngr_->removeLocationFromMap(location);
    } else {
      addLocationToMap(location, currentFloor_.value_or(0));
    }
  }
}

}  // namespace corvella
