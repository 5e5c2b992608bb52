// A location's area on the map: the polygons of its geometry, filled and outlined as its
// rule says, smaller areas above larger ones, and the ground overlay of its rule's 2D
// model.
#include <algorithm>

#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/records/HXLocation.h"
#include "map/control/HXMapControl.h"
#include "map/markers/HXLocationMarkerManager.h"
#include "map/rules/HXDisplayRuleManager.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella {

namespace {

// The polygons of a location's area: its polygon, else each polygon of its multipolygon.
std::vector<std::shared_ptr<HXPolygonGeometry>> areaPolygons(const HXLocation& location) {
  // A polygon takes precedence: the multipolygon is looked at only when the location has no
  // polygon of its own. A location with neither gives an empty list, which
  // updatePolygonForLocation takes as "no area".
  if (const auto& polygon = location.hx_polygon()) return {polygon};
  if (const auto& multi = location.hx_multiPolygon()) return multi->polygons();
  return {};
}

std::optional<platform::Color> colorOf(const std::optional<HXRuleColor>& color) {
  // An unset rule colour stays unset instead of becoming some default, so the overlay is told
  // explicitly that it has none.
  if (!color) return std::nullopt;
  return platform::Color(color->red, color->green, color->blue, color->alpha);
}

std::vector<platform::MapPath> holesOf(const HXPolygonGeometry& polygon) {
  std::vector<platform::MapPath> holes;
  // A polygon without hole paths gives an empty list. Setting that list on a reused overlay clears
  // holes left from an earlier geometry.
  if (const auto paths = polygon.gmsPathsForHoles())
    for (const auto& path : *paths) holes.push_back(*path);
  return holes;
}

}  // namespace

void HXLocationMarkerManager::updatePolygonForLocation(const LocationPtr& location, const MapPtr& map,
                                                       std::int32_t floor, bool showAsSearchResult) {
  if (!location) return;
  const auto members = areaPolygons(*location);
  const auto rule = rules_->getEffectiveDisplayRuleForLocation(*location);
  // Polygons kept from an earlier geometry must still leave the map when the location no longer
  // has an area.
  if (members.empty()) {
    removeLocationPolygonFromMap(location);
    return;
  }
  // Asking for exactly one overlay per member lets the loop below pair polygons[i] with
  // members[i]. An empty result means the location has no id, so nothing can be kept for it.
  const auto polygons = polygonsForLocation(location, members.size());
  if (polygons.empty()) return;
  const bool onFloor = shouldLocationShowAtFloor(*location, floor);
  const bool shown = map && rule && rule->shouldShowPolygonAtZoom(static_cast<double>(map->camera().zoom));
  // A search result skips only the zoom test. The right floor and a rule are still required, and a
  // null target means "detach".
  const MapPtr target = rule && onFloor && (shown || showAsSearchResult) ? map : nullptr;
  if (target) {
    // Smaller areas get higher z-indexes, so they are drawn above the larger ones.
    const double top = static_cast<double>(zIndexStart_ + zIndexLength_);
    // The result never drops below the start of the range. With a start of 1000 and a length of
    // 100, an area of 30 gives 1070, while an area of 500 would give 600 and is raised to 1000.
    const auto zIndex =
        static_cast<std::int32_t>(std::max(top - location->area(), static_cast<double>(zIndexStart_)));
    for (std::size_t i = 0; i < members.size(); ++i) {
      const auto& polygon = polygons[i];
      polygon->setStrokeWidth(static_cast<float>(rule->polygonStrokeWidth().value_or(0)));
      polygon->setStrokeColor(colorOf(rule->polygonStrokeColor()));
      polygon->setFillColor(colorOf(rule->polygonFillColor()));
      const auto outer = members[i]->gmsPathForPath();
      // A missing outer path sets an empty one, so a reused overlay doesn't keep its former
      // outline.
      polygon->setPath(outer ? *outer : platform::MapPath());
      polygon->setHoles(holesOf(*members[i]));
      polygon->setZIndex(zIndex);
      polygon->setAccessibilityLabel(location->name());
    }
  }
  // Attaching comes after styling, so a polygon doesn't appear with an old look. Polygons already
  // in the wanted state are left alone.
  for (const auto& polygon : polygons)
    if (polygon->map() != target) polygon->setMap(target);
}

void HXLocationMarkerManager::updateLocation2DModelForLocation(const LocationPtr& location,
                                                               std::int32_t floor, const MapPtr& map) {
  if (!location || !location->locationId()) return;
  updateLocation2DModelForLocation(location, floor, map,
                                   rules_->getEffectiveDisplayRuleForLocation(*location));
}

void HXLocationMarkerManager::updateLocation2DModelForLocation(
    const LocationPtr& location, std::int32_t floor, const MapPtr& map,
    const std::shared_ptr<HXLocationDisplayRule>& rule) {
  if (!location || !location->locationId()) return;
  const auto& id = *location->locationId();
  const bool wanted = map && rule && shouldLocationShowAtFloor(*location, floor) &&
                      rule->shouldShow2DModelAtZoom(map->camera().zoom);
  std::shared_ptr<platform::GroundOverlay> overlay;
  bool loading = false;
  {
    platform::MutexLock lock(mutex_);
    if (const auto found = models2d_.find(id); found != models2d_.end()) overlay = found->second;
    loading = loadingModels2d_.contains(id);
    // Lookup and mark share one lock, so of several updates only the first starts a load. The mark
    // stays until the image has arrived or failed.
    if (wanted && !overlay && !loading) loadingModels2d_.insert(id);
  }
  if (!wanted) {
    // A load may still be running here. Its mark is left in place, so a location that is wanted
    // again meanwhile doesn't start a second one.
    if (!overlay) return;
    overlay->setMap(nullptr);
    platform::MutexLock lock(mutex_);
    // The overlay stays in models2d_ while its id waits on the kill list, so an update before the
    // flush can attach it again.
    models2dKillList_.insert(id);
    loadingModels2d_.erase(id);
    return;
  }
  if (overlay) {
    // A kept overlay is reused as it was made; size, bearing and image aren't read from the rule
    // again.
    if (!overlay->map()) overlay->setMap(map);
    return;
  }
  // `loading` holds the state before the insert above, so false means that this call set the mark
  // and has to start the load.
  if (!loading) attach2DModel(location, rule, map);
}

void HXLocationMarkerManager::updateLocation2DModelsForLocations(
    const std::vector<LocationPtr>& locations,
    const std::vector<std::shared_ptr<HXLocationDisplayRule>>& rules, std::int32_t floor, const MapPtr& map) {
  const float zoom = map ? map->camera().zoom : 0;
  bool noneKept = false;
  {
    platform::MutexLock lock(mutex_);
    noneKept = models2d_.empty();
  }
  // Locations and rules are paired by index, and the shorter list ends the loop.
  for (std::size_t i = 0; i < locations.size() && i < rules.size(); ++i) {
    // Nothing to attach, and no model of the location to take off the map.
    if (noneKept && !(map && rules[i] && rules[i]->shouldShow2DModelAtZoom(zoom))) continue;
    updateLocation2DModelForLocation(locations[i], floor, map, rules[i]);
    if (noneKept) {
      platform::MutexLock lock(mutex_);
      noneKept = models2d_.empty();
    }
  }
}

void HXLocationMarkerManager::attach2DModel(const LocationPtr& location,
                                            const std::shared_ptr<HXLocationDisplayRule>& rule,
                                            const MapPtr& map) {
  const double widthMeters = rule->model2DWidthMeters().value_or(0);
  const double heightMeters = rule->model2DHeightMeters().value_or(0);
  const double bearing = rule->model2DBearing().value_or(0);
  const auto modelZIndexes = HXMapControl::zIndexRangeFor2DModelOverlays();
  // The caller has checked that the id exists. The callback holds the manager weakly, so a pending
  // load doesn't keep it alive, but it does hold the location and the map.
  rule->model2DImage([weakSelf = weak_from_this(), location, id = *location->locationId(), map, widthMeters,
                      heightMeters, bearing, modelZIndexes](HXImagePtr image) {
    const auto bounds = location->getCoordinateBounds();
    const auto point = location->geometry();
    if (!image || !bounds || !point) {
      // Forgotten, so that the next update asks again.
      if (const auto self = weakSelf.lock()) {
        platform::MutexLock lock(self->mutex_);
        self->loadingModels2d_.erase(id);
      }
      return;
    }
    const auto southWest = bounds->southWest();
    // The model's box starts at the south-west corner of the location's bounds and takes its size
    // from the rule: the width is measured along heading 90 (east), then the height along heading
    // 0 (north).
    const auto east = platform::geometryOffset(southWest, widthMeters, 90);
    const auto northEast = platform::geometryOffset(east, heightMeters, 0);
    const platform::MapCoordinateBounds modelBounds(southWest, northEast);
    const auto position = point->getCoordinate();
    platform::DispatchQueue::main().async(
        [weakSelf, location, id, map, image, modelBounds, position, bearing, modelZIndexes] {
          const auto self = weakSelf.lock();
          if (!self) return;
          // Smaller areas higher, within the 2D-model range.
          const double top = static_cast<double>(modelZIndexes.start) + modelZIndexes.length - 1;
          // Each unit of area costs 100 steps. For a range starting at 2000 with length 1000, top
          // is 2999: an area of 2.5 gives 2749, and an area of 10 would give 1999 and is raised to
          // 2000.
          const auto zIndex = static_cast<std::int32_t>(
              std::max(top - 100 * location->area(), static_cast<double>(modelZIndexes.start)));
          auto overlay = platform::GroundOverlay::create(modelBounds, image);
          overlay->setBearing(bearing);
          overlay->setPosition(position);
          overlay->setZIndex(zIndex);
          overlay->setTappable(true);
          overlay->setUserData(location);
          // Attached whatever happened meanwhile; the next update takes it off when it should
          // not show.
          overlay->setMap(map);
          platform::MutexLock lock(self->mutex_);
          // The mark is cleared and the overlay stored under one lock, so no update can find
          // neither and load the model again.
          self->loadingModels2d_.erase(id);
          self->models2d_[id] = std::move(overlay);
        });
  });
}

}  // namespace corvella
