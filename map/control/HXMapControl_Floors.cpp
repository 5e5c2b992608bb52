// The venue, building and floor the map control shows: the floor chosen for the building
// in view, the building's outline on that floor, the focused building, and the venue the
// camera is fitted to.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "map/control/HXMapControl.h"
#include "map/tiles/HXFloorTileLayer.h"
#include "platform/foundation/text.h"

namespace corvella {

namespace {

// The building's floors by index, read from the decimal keys they are stored under.
std::map<std::int32_t, std::shared_ptr<HXFloor>> floorsByIndex(const HXBuilding& building) {
  // A key counts only when the whole of it is a number: "10" gives 10, while "10a" stops early and
  // an empty key fails, so both are left out. Two keys that read as the same number, such as "1"
  // and "01", keep the floor met first, since emplace does not overwrite.
  std::map<std::int32_t, std::shared_ptr<HXFloor>> floors;
  for (const auto& [key, floor] : building.floors()) {
    std::int32_t index = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
    if (error == std::errc() && end == key.data() + key.size()) floors.emplace(index, floor);
  }
  return floors;
}

// The floor shown in the building: the current one when the building has it, else its
// default floor, else the floor nearest the current one (the lower of two as near).
std::int32_t chooseFloor(const HXBuilding& building, std::optional<std::int32_t> current) {
  const auto floors = floorsByIndex(building);
  if (current && floors.contains(*current)) return *current;
  // A default floor that is NaN or infinite is passed over here, as it has no integer to convert
  // to, and the nearest floor is looked for instead.
  if (const auto preferred = building.defaultFloor(); preferred && std::isfinite(*preferred))
    return static_cast<std::int32_t>(*preferred);
  std::int32_t chosen = 0;
  std::int64_t best = std::numeric_limits<std::int32_t>::max();
  // The walk goes from the highest floor down, and the "<=" lets a later, lower floor replace one
  // just as near. With floors 0 and 20 and current floor 10, 20 is taken first at distance 10,
  // then 0 at the same distance wins. Without a current floor the distance is measured from 0, and
  // a building without floors gives 0. The distance is 64 bits wide because the difference of two
  // 32-bit indexes can overflow 32 bits.
  for (auto it = floors.rbegin(); it != floors.rend(); ++it) {
    const std::int64_t distance = std::llabs(static_cast<std::int64_t>(current.value_or(0)) - it->first);
    if (distance <= best) {
      chosen = it->first;
      best = distance;
    }
  }
  return chosen;
}

// The floor's own polygons: its polygon, else those of its multipolygon.
std::vector<std::shared_ptr<HXPolygonGeometry>> polygonsOf(const HXFloor& floor) {
  if (floor.hx_polygon()) return {floor.hx_polygon()};
  if (floor.hx_multiPolygon()) return floor.hx_multiPolygon()->polygons();
  return {};
}

}  // namespace

// Decides whether the building found in view becomes the current one. Without a building only the
// selector and the focus are emptied; currentBuilding_ and currentFloor_ keep their values, so a
// building that comes into view later is still matched against the last floor.
void HXMapControl::onBuildingWithinBoundsReady(const std::shared_ptr<HXBuilding>& building) {
  const auto selector = effectiveFloorSelector();
  if (!building) {
    if (selector) selector->updateFloors(nullptr);
    setFocusedBuildingLocation(nullptr);
    return;
  }
  const std::int32_t floor = chooseFloor(*building, currentFloor_);
  bool apply = true;
  bool refused = false;
  // The first building is taken without asking the delegate, as there is no earlier floor to
  // switch from.
  if (currentBuilding_ && currentFloor_) {
    const bool buildingChanged = building != currentBuilding_;
    const bool floorChanged = floor != *currentFloor_;
    const auto listener = delegate();
    // A selected location on the chosen floor settles the matter, so the delegate is not asked
    // about the switch.
    if (selectedLocation_ && selectedLocation_->floor() == floor) {
      apply = buildingChanged || floorChanged;
    } else if (floorChanged && listener &&
               listener->implements(HXMapControlDelegate::Operation::AllowAutomaticSwitchToFloor)) {
      apply = listener->allowAutomaticSwitchToFloor(floor);
      // Kept apart from apply, which is also false when nothing changed: only a refusal by the
      // delegate stops the selector from being given the building's floors below.
      refused = !apply;
    } else {
      apply = buildingChanged || floorChanged;
    }
  }
  // Floor and building are taken together or not at all, so a search result that keeps the floor
  // also keeps the earlier building current.
  if (apply && !searchResultKeepsFloor(floor)) {
    setCurrentFloor(floor);
    currentBuilding_ = building;
    building->setCurrentFloor(*currentFloor_);
  }
  // A building that was not taken is outlined on the floor still shown: if a switch from floor 0
  // to floor 3 of a new building is refused, its floor 0 is outlined, or nothing if it has none.
  displayOutline(currentBuilding_ == building ? std::optional<std::int32_t>(floor) : currentFloor_, building);
  if (selector && !refused) selector->updateFloors(building);
  setFocusedBuildingLocation(building->asLocationObject());
}

// A search result on the map keeps the floor unless one of its locations is on `floor`.
bool HXMapControl::searchResultKeepsFloor(std::int32_t floor) const {
  if (!searchResult_ || searchResult_->empty()) return false;
  for (const auto& location : *searchResult_) {
    if (location && location->floor() == floor) return false;
  }
  return true;
}

// The location is held weakly, so one that has been destroyed compares as null, and clearing the
// focus then returns without a call to the delegate. The new value is stored before the delegate
// is told, so a repeated call with the same location from within it ends at the first line.
void HXMapControl::setFocusedBuildingLocation(const std::shared_ptr<HXLocation>& building) {
  if (building == focusedBuildingLocation_.lock()) return;
  focusedBuildingLocation_ = building;
  const auto listener = delegate();
  if (listener && listener->implements(HXMapControlDelegate::Operation::FocusedBuildingDidChange))
    listener->focusedBuildingDidChange(building);
}

// The default rule is made on first use and kept. Setting the rule to null therefore brings the
// default back at the next call, and displayOutline can use the result without a null check.
std::shared_ptr<HXLocationDisplayRule> HXMapControl::locationHighlightDisplayRule() {
  if (!locationHighlightDisplayRule_) {
    auto rule = HXLocationDisplayRule::initWithNameAndIconAndZoomLevelOn(
        "location", platform::Image::transparent({1, 1}, 1), 15.0);
    const auto color = platform::Color::fromHexString("#ef6cce");
    rule->setShowOutline(true);
    rule->setHighlightOutlineColor(color.components());
    rule->setHighlightFillColor(color.withAlpha(0.2).components());
    rule->setHighlightStrokeWidth(4);
    locationHighlightDisplayRule_ = rule;
  }
  return locationHighlightDisplayRule_;
}

void HXMapControl::setLocationHighlightDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule) {
  locationHighlightDisplayRule_ = rule;
}

void HXMapControl::displayOutline(std::optional<std::int32_t> floor,
                                  const std::shared_ptr<HXBuilding>& building) {
  // All outlines leave the map first, so each early return below leaves none showing.
  for (const auto& [key, outline] : buildingHighlightOutlines_) outline->setMap(nullptr);
  const auto rule = locationHighlightDisplayRule();
  if (!building || !floor || !rule->showOutline() || !rule->highlightOutlineColor() ||
      !rule->show(map_->camera().zoom))
    return;
  const auto floors = floorsByIndex(*building);
  const auto found = floors.find(*floor);
  if (found == floors.end() || !found->second) return;
  const platform::Color stroke(rule->highlightOutlineColor()->red, rule->highlightOutlineColor()->green,
                               rule->highlightOutlineColor()->blue, rule->highlightOutlineColor()->alpha);
  const auto width = static_cast<float>(rule->highlightStrokeWidth().value_or(1));
  const auto polygons = polygonsOf(*found->second);
  for (std::size_t index = 0; index < polygons.size(); ++index) {
    // The index tells the polygons of one floor apart: a multipolygon of three gets keys ending in
    // 0, 1 and 2. Outlines stay in the map after they are hidden and are reused under the same
    // key.
    const OutlineKey key{building->buildingId().value_or(""), *floor, index};
    auto& outline = buildingHighlightOutlines_[key];
    if (!outline) {
      outline = platform::Polygon::create(*polygons[index]->gmsPathForPath());
      std::vector<platform::MapPath> holes;
      for (const auto& hole : polygons[index]->gmsPathsForHoles().value_or(
               std::vector<std::shared_ptr<const platform::MapPath>>{}))
        holes.push_back(*hole);
      outline->setHoles(std::move(holes));
      outline->setTappable(false);
      outline->setFillColor(std::nullopt);
      outline->setZIndex(zIndexForBuildingOutlineHighlight());
      outline->setAccessibilityLabel(building->name().value_or(""));
    }
    // A kept outline takes a changed highlight rule's look too.
    outline->setStrokeColor(stroke);
    outline->setStrokeWidth(width);
    outline->setMap(map_);
  }
}

// An absent floor is ignored, so the current floor cannot be cleared here. The new value is stored
// before the calls below because reloadTilelayer reads it.
void HXMapControl::setCurrentFloor(std::optional<std::int32_t> floor) {
  if (!floor || floor == currentFloor_) return;
  currentFloor_ = floor;
  reloadTilelayer();
  showUserPosition(showUserPosition_);
  updateViewsForMap(map_, false);
}

void HXMapControl::reloadTilelayer() {
  // One layer is kept for each venue and floor, for example "abc_10" for venue "abc" on floor 10;
  // no floor counts as 0.
  const std::string key = venue_.value_or("") + "_" + std::to_string(currentFloor_.value_or(0));
  if (currentFloorLayer_) currentFloorLayer_->setMap(nullptr);
  if (const auto kept = floorTileLayers_.find(key); kept != floorTileLayers_.end()) {
    currentFloorLayer_ = kept->second;
    currentFloorLayer_->setMap(map_);
    return;
  }
  if (!venueCollection_ || venueCollection_->venues().empty()) return;
  // This floor object only carries the z index to the tile layer; it is not one of a building's
  // floors.
  auto floor = std::make_shared<HXFloor>();
  floor->setZIndex(currentFloor_.value_or(0));
  auto shown = venueWithKey(venue_);
  if (!shown) shown = venueCollection_->venues().front();
  if (!shown) return;
  shown->setMapStyleOverride(mapStyle_);
  const auto tiles = HXFloorTileLayer::initWithVenue(shown, floor);
  if (!tiles) return;
  currentFloorLayer_ = tiles->layer();
  floorTileLayers_[key] = currentFloorLayer_;
  currentFloorLayer_->setZIndex(zIndexRangeForCorvellaTileLayers().start);
  currentFloorLayer_->setMap(map_);
}

// The layers stay in floorTileLayers_, so reloadTilelayer can put one back without building it
// again.
void HXMapControl::clearBuildingLayers() {
  for (const auto& [key, layer] : floorTileLayers_) layer->setMap(nullptr);
}

void HXMapControl::clearTileCache() {
  for (const auto& [key, layer] : floorTileLayers_) layer->clearTileCache();
}

void HXMapControl::setVenue(const std::optional<std::string>& venue) { setVenue(venue, true); }

void HXMapControl::setVenue(const std::optional<std::string>& venue, bool fitBounds) {
  // The key is stored even when no venue matches it; the camera then stays where it is. Tiles are
  // not reloaded here.
  venue_ = venue;
  if (!fitBounds) return;
  if (const auto shown = venueWithKey(venue)) fitCameraToVenue(*shown);
}

// Fits the camera to the venue's bounding box, without insets; a venue without a usable
// one (four finite numbers) is fitted by its outline.
void HXMapControl::fitCameraToVenue(const HXVenue& venue) {
  auto bounds = venue.getBoundingBox();
  if (!bounds.isValid()) bounds = venue.getVenueBounds();
  if (!bounds.isValid()) return;
  if (const auto camera = map_->cameraForBounds(bounds, {})) map_->animateToCameraPosition(*camera);
}

// The first venue with the key (any case); none without a key or a match.
std::shared_ptr<HXVenue> HXMapControl::venueWithKey(const std::optional<std::string>& key) const {
  // An empty key finds nothing, even if a venue's own key is empty.
  if (!venueCollection_ || !key || key->empty()) return nullptr;
  const std::string wanted = platform::lowerAscii(*key);
  for (const auto& candidate : venueCollection_->venues()) {
    if (candidate && platform::lowerAscii(candidate->venueKey()) == wanted) return candidate;
  }
  return nullptr;
}

}  // namespace corvella
