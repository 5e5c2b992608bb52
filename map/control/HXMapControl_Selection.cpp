// The selected location: its marker is the map view's selected marker and its area carries
// the highlight outline, drawn with the highlight rule; the location behind a marker or an
// id.
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "map/control/HXMapControl.h"
#include "map/markers/HXLocationMarkerManager.h"

namespace corvella {

namespace {

std::optional<platform::Color> colorOf(const std::optional<HXRuleColor>& color) {
  if (!color) return std::nullopt;
  return platform::Color(color->red, color->green, color->blue, color->alpha);
}

// The first location of the list that passes `matches`, as a copy; none when none does.
template <class Matches>
std::shared_ptr<HXLocation> copyOfFirst(const std::vector<std::shared_ptr<HXLocation>>& locations,
                                        const Matches& matches) {
  for (const auto& location : locations) {
    if (location && matches(*location)) return location->copy();
  }
  return nullptr;
}

}  // namespace

void HXMapControl::setSelectedLocation(const std::shared_ptr<HXLocation>& location) {
  if (location == selectedLocation_) return;
  selectedLocation_ = location;
  if (location) {
    performMarkerSelectionForLocation(location);
  } else {
    map_->setSelectedMarker(nullptr);
  }
  displayOutlineForLocation(location);
  // The selected location is always eligible, and its marker wins every overlap.
  setupLocationsEligibleForDisplay();
  redrawMarkerIcons();
}

void HXMapControl::performMarkerSelectionForLocation(const std::shared_ptr<HXLocation>& location) {
  if (!location) return;
  const auto marker = markerMngr_->markerForLocation(location);
  if (marker && marker->map() && map_->selectedMarker() != marker) map_->setSelectedMarker(marker);
}

void HXMapControl::updateSelectedLocationOnMap(const std::shared_ptr<HXLocation>& location) {
  if (location) map_->setSelectedMarker(markerMngr_->markerForLocation(location));
  displayOutlineForLocation(location);
  setupLocationsEligibleForDisplay();
  redrawMarkerIcons();
}

void HXMapControl::displayOutlineForLocation(const std::shared_ptr<HXLocation>& location) {
  const auto rule = locationHighlightDisplayRule();
  const double zoom = map_->camera().zoom;
  const auto& polygon = location ? location->hx_polygon() : nullptr;
  const auto own = location ? getEffectiveDisplayRuleForLocation(*location) : nullptr;
  const bool draw = polygon && rule->showOutline() && rule->highlightOutlineColor() &&
                    (rule->show(zoom) || (own && own->show(zoom)));
  if (!draw) {
    locationHighlightOutline_->setMap(nullptr);
    return;
  }
  // One outline serves every selection: restyled and moved, never made anew.
  const auto& outline = locationHighlightOutline_;
  outline->setTappable(false);
  outline->setStrokeColor(colorOf(rule->highlightOutlineColor()));
  outline->setFillColor(colorOf(rule->highlightFillColor()));
  outline->setStrokeWidth(static_cast<float>(rule->highlightStrokeWidth().value_or(1)));
  const auto path = polygon->gmsPathForPath();
  outline->setPath(path ? *path : platform::MapPath());
  std::vector<platform::MapPath> holes;
  if (const auto paths = polygon->gmsPathsForHoles())
    for (const auto& hole : *paths) holes.push_back(*hole);
  outline->setHoles(std::move(holes));
  outline->setZIndex(zIndexForLocationOutlineHighlight());
  outline->setMap(outline->path().count() > 0 ? map_ : nullptr);
}

std::shared_ptr<HXLocation> HXMapControl::getLocation(const std::shared_ptr<platform::Marker>& marker) {
  if (!marker) return nullptr;
  if (selectedLocation_ && markerMngr_->markerForLocation(selectedLocation_) == marker)
    return selectedLocation_;
  if (!locationData_) return nullptr;
  // The manager keeps one marker per location id: the marker's id finds its locations
  // without making markers for the others.
  std::optional<std::string> markerId;
  for (const auto& [id, kept] : markerMngr_->markers()) {
    if (kept == marker) markerId = id;
  }
  if (!markerId) return nullptr;
  const auto hasId = [&](const HXLocation& location) { return location.locationId() == markerId; };
  if (auto found = copyOfFirst(locationData_->list().value_or(Locations{}), hasId)) return found;
  return searchResult_ ? copyOfFirst(*searchResult_, hasId) : nullptr;
}

std::shared_ptr<HXLocation> HXMapControl::getLocationById(const std::string& locationId) const {
  if (!locationData_) return nullptr;
  const auto hasId = [&](const HXLocation& location) { return location.locationId() == locationId; };
  if (searchResult_) {
    if (auto found = copyOfFirst(*searchResult_, hasId)) return found;
  }
  return copyOfFirst(locationData_->list().value_or(Locations{}), hasId);
}

}  // namespace corvella
