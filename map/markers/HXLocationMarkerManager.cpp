/*
 * Keeps the map overlays of each location, filed under the location's id: a marker, polygons and a
 * flat model. Adding a location first gets an icon, if need be by fetching it and starting over
 * when it arrives, then configures the marker and puts it on the map or takes it off by floor and
 * zoom. Removing takes the overlays off the map at once but leaves them in the tables, with their
 * ids on kill lists that a delayed flush works through. The mutex guards the tables and kill
 * lists; detaching is done on copied handles after it is released.
 */
#include "map/markers/HXLocationMarkerManager.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "Public/data/entry/Corvella.h"
#include "Public/data/providers/HXImageProvider.h"
#include "Public/data/records/HXLocation.h"
#include "map/control/HXMapControl.h"
#include "map/rules/HXDisplayRuleManager.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/number_text.h"

namespace corvella {

std::shared_ptr<HXLocationMarkerManager> HXLocationMarkerManager::newWithZIndexRangeForPolygonOverlays(
    const HXZIndexRange& polygonZIndexes) {
  // A function is handed over instead of the provider itself, and fetchImage calls it for each
  // fetch, so a provider exchanged in the entry class is used from the next fetch on.
  return newWithZIndexRangeForPolygonOverlays(polygonZIndexes, HXDisplayRuleManager::sharedInstance(),
                                              [] { return Corvella::imageProvider(); });
}

std::shared_ptr<HXLocationMarkerManager> HXLocationMarkerManager::newWithZIndexRangeForPolygonOverlays(
    const HXZIndexRange& polygonZIndexes, std::shared_ptr<HXDisplayRuleManager> rules,
    ImageProviderSource imageProvider) {
  // The manager must be owned by a shared pointer, since its fetches and its timer hold it through
  // weak_from_this.
  return std::shared_ptr<HXLocationMarkerManager>(new HXLocationMarkerManager(
      polygonZIndexes.start, polygonZIndexes.length, std::move(rules), std::move(imageProvider)));
}

HXLocationMarkerManager::HXLocationMarkerManager(std::int64_t zIndexStart, std::int64_t zIndexLength,
                                                 std::shared_ptr<HXDisplayRuleManager> rules,
                                                 ImageProviderSource imageProvider)
    : zIndexStart_(zIndexStart),
      zIndexLength_(zIndexLength),
      rules_(std::move(rules)),
      imageProvider_(std::move(imageProvider)) {}

HXLocationMarkerManager::~HXLocationMarkerManager() { killTimer_.cancel(); }

// ---- the tables --------------------------------------------------------------------------------

std::shared_ptr<platform::Marker> HXLocationMarkerManager::markerForLocation(const LocationPtr& location) {
  if (!location || !location->locationId()) return nullptr;
  platform::MutexLock lock(mutex_);
  // The lookup creates an empty entry for a new id, which is filled at once under the same lock.
  // Later calls get the same marker, also after a removal that has not been flushed yet.
  auto& marker = markers_[*location->locationId()];
  if (!marker) {
    marker = platform::Marker::create();
    marker->setTracksViewChanges(false);
    // Unseen and out of reach of taps until a redraw shows it.
    marker->setOpacity(0);
    marker->setTappable(false);
  }
  return marker;
}

std::shared_ptr<platform::Polygon> HXLocationMarkerManager::polygonForLocation(const LocationPtr& location) {
  if (!location || !location->locationId()) return nullptr;
  platform::MutexLock lock(mutex_);
  auto& kept = polygons_[*location->locationId()];
  // A location with several polygons keeps them all; this gives the first and creates one only
  // when there is none.
  if (kept.empty()) kept.push_back(platform::Polygon::create());
  return kept.front();
}

HXLocationMarkerManager::Polygons HXLocationMarkerManager::polygonsForLocation(const LocationPtr& location,
                                                                               std::size_t count) {
  if (!location || !location->locationId()) return {};
  // At least one polygon is kept even for a count of 0, so the entry left behind is never empty.
  count = std::max<std::size_t>(count, 1);
  Polygons surplus;
  Polygons wanted;
  {
    platform::MutexLock lock(mutex_);
    auto& kept = polygons_[*location->locationId()];
    while (kept.size() < count) kept.push_back(platform::Polygon::create());
    // The list has grown to the count by now, so this start position is valid. With three kept and
    // one wanted, the last two become surplus; with none to spare the range is empty.
    surplus.assign(kept.begin() + static_cast<std::ptrdiff_t>(count), kept.end());
    kept.resize(count);
    wanted = kept;
  }
  // Dropping a polygon from the table does not by itself take it off the map, so this is done
  // explicitly, after the lock is released.
  for (const auto& polygon : surplus) polygon->setMap(nullptr);
  return wanted;
}

std::vector<std::shared_ptr<platform::Marker>> HXLocationMarkerManager::managedMarkers() const {
  platform::MutexLock lock(mutex_);
  std::vector<std::shared_ptr<platform::Marker>> all;
  all.reserve(markers_.size());
  for (const auto& [id, marker] : markers_) all.push_back(marker);
  return all;
}

// The flush in onMarkerKillTimerExpiry raises this once for each marker it erases, while creating
// a marker in markerForLocation leaves it alone. An unchanged number therefore does not mean that
// no marker was added.
std::uint64_t HXLocationMarkerManager::markerTableGeneration() const {
  platform::MutexLock lock(mutex_);
  return markerTableGeneration_;
}

std::map<std::string, std::shared_ptr<platform::Marker>> HXLocationMarkerManager::markers() const {
  platform::MutexLock lock(mutex_);
  // A copy sorted by id. The table may change afterwards, but the markers themselves are shared
  // with it.
  return {markers_.begin(), markers_.end()};
}

std::map<std::string, HXLocationMarkerManager::Polygons> HXLocationMarkerManager::polygons() const {
  platform::MutexLock lock(mutex_);
  return polygons_;
}

std::map<std::string, std::shared_ptr<platform::GroundOverlay>> HXLocationMarkerManager::models2d() const {
  platform::MutexLock lock(mutex_);
  return models2d_;
}

std::set<std::string> HXLocationMarkerManager::markerKillList() const {
  platform::MutexLock lock(mutex_);
  return markerKillList_;
}

std::set<std::string> HXLocationMarkerManager::polygonKillList() const {
  platform::MutexLock lock(mutex_);
  return polygonKillList_;
}

std::set<std::string> HXLocationMarkerManager::models2dKillList() const {
  platform::MutexLock lock(mutex_);
  return models2dKillList_;
}

std::set<std::string> HXLocationMarkerManager::loadingModels2d() const {
  platform::MutexLock lock(mutex_);
  return loadingModels2d_;
}

HXZIndexRange HXLocationMarkerManager::zIndexRangeForPolygonOverlays() const {
  return {static_cast<std::int32_t>(zIndexStart_), static_cast<std::int32_t>(zIndexLength_)};
}

// ---- adding ------------------------------------------------------------------------------------

void HXLocationMarkerManager::fetchImage(const std::string& url,
                                         const std::shared_ptr<HXLocationDisplayRule>& rule,
                                         std::function<void(HXImagePtr)> done) {
  // Without a provider the answer is null and comes before this method returns, so callers must be
  // ready for `done` to run inside the call.
  const auto provider = imageProvider_ ? imageProvider_() : nullptr;
  if (!provider) {
    done(nullptr);
    return;
  }
  const auto size = rule->iconSize();
  // The entry class's provider answers on the main queue; an application's may answer
  // anywhere, and what the answer changes belongs to the main thread.
  provider->getImageFromUrlStringAsync(
      url, {size.width, size.height},
      [done = std::move(done)](HXImagePtr image, std::optional<HXError> error) {
        // An error outweighs any image that came with it, so `done` needs to test only for null.
        if (error) image = nullptr;
        if (platform::isMainThread()) {
          done(std::move(image));
        } else {
          platform::DispatchQueue::main().async(
              [done, image = std::move(image)]() mutable { done(std::move(image)); });
        }
      });
}

// Failures are kept by address, so locations sharing an icon address share the waiting time. An
// expired entry is erased here and the icon may be fetched again. The table is used without the
// mutex, so calls belong on the main thread.
bool HXLocationMarkerManager::ownIconFailedRecently(const std::string& url) {
  const auto failed = failedIcons_.find(url);
  if (failed == failedIcons_.end()) return false;
  if (platform::clock().monotonicNow() - failed->second < kFailedIconRetryDelay) return true;
  failedIcons_.erase(failed);
  return false;
}

void HXLocationMarkerManager::rememberFailedIcon(const std::string& url) {
  const auto now = platform::clock().monotonicNow();
  // Expired failures are cleared whenever a new one is noted, so addresses that are no longer
  // asked for do not pile up.
  std::erase_if(failedIcons_,
                [now](const auto& entry) { return now - entry.second >= kFailedIconRetryDelay; });
  failedIcons_[url] = now;
}

void HXLocationMarkerManager::addLocation(const LocationPtr& location, const MapPtr& map,
                                          std::int32_t floor) {
  if (!location) return;
  if (const auto& id = location->locationId()) {
    platform::MutexLock lock(mutex_);
    // The flush erases marked markers that are off the map, and a location just added may well be
    // off it, on another floor for instance. Taking its id off the list keeps its marker.
    markerKillList_.erase(*id);
  }
  const auto rule = resolveDisplayRuleForLocation(location);
  if (!rule) return;
  // Held weakly, so that an unanswered fetch does not keep the manager alive; an answer that comes
  // after its end does nothing.
  const std::weak_ptr<HXLocationMarkerManager> weakSelf = weak_from_this();
  auto addAgain = [weakSelf, location, map, floor] {
    if (const auto self = weakSelf.lock()) self->addLocation(location, map, floor);
  };

  // The location's own icon first. One that failed to load lately is not asked for again:
  // the location shows its rule's icon until then.
  const auto& ownIconUrl = location->iIconUrl();
  const bool wantsOwnIcon = ownIconUrl && !ownIconUrl->empty() && !ownIconFailedRecently(*ownIconUrl);
  if (wantsOwnIcon && !location->icon()) {
    // Either answer leads to a second pass that does not fetch again: a loaded image is now the
    // location's icon, and a failed address is remembered before addAgain, so wantsOwnIcon is
    // false and the rule's icon gets its turn. Without that note a failing address would be
    // fetched over and over.
    fetchImage(*ownIconUrl, rule, [weakSelf, location, url = *ownIconUrl, addAgain](HXImagePtr image) {
      const auto self = weakSelf.lock();
      if (!self) return;
      if (image) {
        location->setIcon(std::move(image));
      } else {
        self->rememberFailedIcon(url);
      }
      addAgain();
    });
    // Nothing is configured yet; the second pass does it.
    return;
  }
  if (!wantsOwnIcon && !rule->icon() && !location->icon() && rule->iconPath()) {
    // This does not return, because a location with a flat model can be shown before its icon
    // arrives. A failure ends here without another pass, so the rule's icon is next tried when a
    // location is added again.
    fetchImage(*rule->iconPath(), rule, [rule, addAgain](HXImagePtr image) {
      if (!image) return;
      rule->setIcon(std::move(image));
      addAgain();
    });
  }
  // With no icon and no model there is nothing to draw yet, and the location waits for the pass
  // that follows a loaded icon.
  if (rule->icon() || location->icon() || rule->model2DModel()) {
    configureMarkerForLocation(location, rule);
    updateViewForLocation(location, map, floor);
  }
}

void HXLocationMarkerManager::updateViewForLocation(const LocationPtr& location, const MapPtr& map,
                                                    std::int32_t floor) {
  updateViewForLocation(location, map, floor, false);
}

void HXLocationMarkerManager::updateViewForLocation(const LocationPtr& location, const MapPtr& map,
                                                    std::int32_t floor, bool showAsSearchResult) {
  if (!location) return;
  // Polygons and the flat model come first because the checks below concern the marker alone; a
  // location without a usable icon still gets its area updated.
  updatePolygonForLocation(location, map, floor, showAsSearchResult);
  updateLocation2DModelForLocation(location, floor, map);
  const auto marker = markerForLocation(location);
  auto rule = rules_->getEffectiveDisplayRuleForLocation(*location);
  if (!marker || !rule) return;
  if (!rule->showPolygon() && !rule->showIcon() && !rule->showLabel()) return;
  // The rule wants an icon that has not loaded. The marker is left as it is until addLocation runs
  // again with the image.
  if (rule->showIcon() && !rule->icon() && !location->icon()) return;

  const bool onFloor = shouldLocationShowAtFloor(*location, floor);
  const bool shown = map && rule->show(static_cast<double>(map->camera().zoom));
  // A search result is shown at any zoom, but still only on its own floor. A null map always gives
  // a null target, which takes the marker off.
  const MapPtr target = onFloor && (shown || showAsSearchResult) ? map : nullptr;
  // Set only on a change, so that a redraw does not attach a marker again to the map it is already
  // on.
  if (marker->map() != target) marker->setMap(target);
  if (!target) return;
  if (showAsSearchResult && searchResultsShouldShowTypeIcon_) {
    // The marker's present icon is cleared and the rule of the location's type replaces the
    // effective one, so that results can share the look of their type.
    marker->setIcon(nullptr);
    rule = rules_->getDisplayRuleForTypeName(location->type());
  }
  configureLocation(location, rule);
}

// ---- removing ----------------------------------------------------------------------------------

void HXLocationMarkerManager::detachOverlays(const std::string& locationId, bool marker) {
  // The handles are copied under the lock and detached after it, so the mutex is not held during
  // setMap. The tables stay as they are; erasing is left to the flush. With `marker` false the
  // marker keeps its place and only polygons and the model go.
  std::shared_ptr<platform::Marker> kept;
  Polygons polygons;
  std::shared_ptr<platform::GroundOverlay> model;
  {
    platform::MutexLock lock(mutex_);
    if (const auto found = markers_.find(locationId); marker && found != markers_.end()) kept = found->second;
    if (const auto found = polygons_.find(locationId); found != polygons_.end()) polygons = found->second;
    if (const auto found = models2d_.find(locationId); found != models2d_.end()) model = found->second;
  }
  if (kept && kept->map()) kept->setMap(nullptr);
  for (const auto& polygon : polygons)
    if (polygon->map()) polygon->setMap(nullptr);
  if (model && model->map()) model->setMap(nullptr);
}

void HXLocationMarkerManager::removeLocationFromMap(const LocationPtr& location) {
  if (!location || !location->locationId()) return;
  const auto& id = *location->locationId();
  // The overlays disappear at once, but their entries stay for the length of the delay. A location
  // added again in that time gets its old marker and polygons back instead of new ones.
  detachOverlays(id, true);
  {
    platform::MutexLock lock(mutex_);
    markerKillList_.insert(id);
    polygonKillList_.insert(id);
    models2dKillList_.insert(id);
  }
  scheduleMarkerKillTimer();
}

void HXLocationMarkerManager::removeLocationPolygonFromMap(const LocationPtr& location) {
  if (!location || !location->locationId()) return;
  const auto& id = *location->locationId();
  {
    // Every update of a location without an area comes here: with nothing to take off
    // the map it must not put off the flush of the locations removed meanwhile.
    platform::MutexLock lock(mutex_);
    if (!polygons_.contains(id) && !models2d_.contains(id)) return;
  }
  detachOverlays(id, false);
  {
    platform::MutexLock lock(mutex_);
    // The marker's id is not listed, since the location itself stays and only its area goes.
    polygonKillList_.insert(id);
    models2dKillList_.insert(id);
  }
  scheduleMarkerKillTimer();
}

// The whole batch takes the lock once for the lists and starts one timer. Repeated ids merge in
// the sets, and ids without overlays pass through both detaching and the flush without effect.
void HXLocationMarkerManager::removeLocationsByIds(const std::vector<std::string>& locationIds) {
  for (const auto& id : locationIds) detachOverlays(id, true);
  {
    platform::MutexLock lock(mutex_);
    markerKillList_.insert(locationIds.begin(), locationIds.end());
    polygonKillList_.insert(locationIds.begin(), locationIds.end());
    models2dKillList_.insert(locationIds.begin(), locationIds.end());
  }
  scheduleMarkerKillTimer();
}

void HXLocationMarkerManager::scheduleMarkerKillTimer() {
  // Each call starts the delay afresh, so a run of removals ends in a single flush, kKillDelay
  // after the last one.
  killTimer_.cancel();
  bool waiting = false;
  {
    platform::MutexLock lock(mutex_);
    waiting = !markerKillList_.empty();
  }
  // Only waiting markers start the timer. Polygon and model ids listed on their own stay there
  // until a flush that a marker brings about.
  if (!waiting) return;
  killTimer_ = platform::DelayedCall::schedule(platform::DispatchQueue::main(), kKillDelay,
                                               [weakSelf = weak_from_this()] {
                                                 if (const auto self = weakSelf.lock())
                                                   self->onMarkerKillTimerExpiry();
                                               });
}

// Erases what was marked for removal and is still off the map. An overlay that was shown again
// during the delay is on a map and so survives. The lists are emptied either way, which means a
// surviving overlay is considered again only after another removal.
void HXLocationMarkerManager::onMarkerKillTimerExpiry() {
  platform::MutexLock lock(mutex_);
  for (const auto& id : markerKillList_) {
    const auto found = markers_.find(id);
    if (found != markers_.end() && !found->second->map()) {
      markers_.erase(found);
      ++markerTableGeneration_;
    }
  }
  markerKillList_.clear();
  for (const auto& id : polygonKillList_) {
    const auto found = polygons_.find(id);
    // The polygons of a location stand or fall together: one of them still on the map keeps the
    // whole set.
    if (found != polygons_.end() &&
        std::none_of(found->second.begin(), found->second.end(), [](const auto& p) { return p->map(); }))
      polygons_.erase(found);
  }
  polygonKillList_.clear();
  for (const auto& id : models2dKillList_) {
    const auto found = models2d_.find(id);
    // An entry without a model is dropped as well.
    if (found != models2d_.end() && (!found->second || !found->second->map())) models2d_.erase(found);
  }
  models2dKillList_.clear();
}

// ---- questions ---------------------------------------------------------------------------------

bool HXLocationMarkerManager::shouldLocationShowAtFloor(const HXLocation& location, std::int32_t floor) {
  // A location outside any building has no floor to match and shows on all of them.
  const auto building = location.building();
  if (!building || building->empty()) return true;
  // A missing floor counts as 0. The value is clamped to the range of the floor argument, so a
  // floor of 3000000000 becomes 2147483647 and cannot wrap round to match some other floor.
  const auto own = std::clamp<std::int64_t>(platform::clampedInt64(location.floor().value_or(0)),
                                            std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::int32_t>::max());
  return own == floor;
}

std::shared_ptr<HXLocationDisplayRule> HXLocationMarkerManager::resolveDisplayRuleForLocation(
    const LocationPtr& location) {
  return location ? rules_->resolveDisplayRuleForLocation(*location) : nullptr;
}

bool HXLocationMarkerManager::shouldLocationShowAtZoomLevel(const LocationPtr& location, double zoom) {
  // A null location or one without a rule gives no rule here, and the answer is then no.
  const auto rule = resolveDisplayRuleForLocation(location);
  return rule && rule->show(zoom);
}

bool HXLocationMarkerManager::shouldLocationShowPolygonAtZoomLevel(const LocationPtr& location, double zoom) {
  const auto rule = resolveDisplayRuleForLocation(location);
  return rule && rule->shouldShowPolygonAtZoom(zoom);
}

bool HXLocationMarkerManager::shouldLocationShowAtZoomLevel(const LocationPtr& location, double zoom,
                                                            std::int32_t floor) {
  // The floor is tested first, so the rule is not resolved for locations on other floors.
  return location && shouldLocationShowAtFloor(*location, floor) &&
         shouldLocationShowAtZoomLevel(location, zoom);
}

bool HXLocationMarkerManager::shouldLocationShowPolygonAtZoomLevel(const LocationPtr& location, double zoom,
                                                                   std::int32_t floor) {
  return location && shouldLocationShowAtFloor(*location, floor) &&
         shouldLocationShowPolygonAtZoomLevel(location, zoom);
}

bool HXLocationMarkerManager::shouldLocationShow2DModelAtZoomLevel(const LocationPtr& location, float zoom,
                                                                   std::int32_t floor) {
  if (!location || !shouldLocationShowAtFloor(*location, floor)) return false;
  const auto rule = resolveDisplayRuleForLocation(location);
  return rule && rule->shouldShow2DModelAtZoom(zoom);
}

std::string HXLocationMarkerManager::debugDescription() const {
  // Counted under the lock and formatted after it. Markers in the table but off the map, such as
  // those waiting for the flush, count only towards the total.
  std::size_t onMap = 0;
  std::size_t all = 0;
  {
    platform::MutexLock lock(mutex_);
    all = markers_.size();
    for (const auto& [id, marker] : markers_) onMap += marker->map() ? 1 : 0;
  }
  char text[96];
  // The text is cut at 95 characters if the numbers are very long; snprintf still ends it
  // properly.
  std::snprintf(text, sizeof text, "<HXLocationMarkerManager %p: %zu of %zu markers on map>",
                static_cast<const void*>(this), onMap, all);
  return text;
}

}  // namespace corvella
