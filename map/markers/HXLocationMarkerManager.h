#pragma once
// What the map shows for single locations: one marker per location (its icon, or its
// icon and label drawn into one image, its title and anchors), the map polygons of a
// location's area (one for a polygon, one per member of a multipolygon) and the ground
// overlay of a rule's 2D model. The map control makes one manager and asks it to add,
// update and remove locations as the camera, the floor, the selection or the data change.
//
// Overlays are keyed by the location's id, made on first use and kept. Removing a location
// only takes its overlays off the map and puts its id on a kill list; the tables forget
// detached overlays 5 s after the last removal, so a location that leaves and comes back
// within that time keeps its marker. The manager never sets a marker's opacity after
// making it (at 0): the marker redraw decides opacity and tappability.
//
// Threads: everything runs on the main thread, except markerForLocation, which the marker
// redraw also calls from its own queue. The tables are kept under the manager's lock.
// Label images are drawn on a high-priority background queue and put on the markers on
// the main queue; a newer configuration of the location drops an older image.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Public/data/records/HXRecordImage.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/delayed_call.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/mapkit/map_marker.h"
#include "platform/mapkit/map_shapes.h"
#include "platform/mapkit/map_view.h"

namespace corvella {

class HXDisplayRuleManager;
class HXImageProvider;
class HXLocation;
class HXLocationDisplayRule;
struct HXZIndexRange;

class CORVELLA_EXPORT HXLocationMarkerManager : public std::enable_shared_from_this<HXLocationMarkerManager> {
 public:
  using LocationPtr = std::shared_ptr<HXLocation>;
  using MapPtr = std::shared_ptr<platform::MapView>;
  using ImageProviderSource = std::function<std::shared_ptr<HXImageProvider>()>;
  using Polygons = std::vector<std::shared_ptr<platform::Polygon>>;

  // Removed overlays are forgotten this long after the last removal.
  static constexpr platform::Duration kKillDelay = std::chrono::seconds(5);
  // A location's own icon that failed to load is not asked for again for this long; the
  // location shows its rule's icon meanwhile.
  static constexpr platform::Duration kFailedIconRetryDelay = std::chrono::seconds(60);

  // A manager whose polygons take z-indexes within `polygonZIndexes` (the map control's
  // polygon range), resolving rules with the process's display-rule manager and loading
  // icons through the entry class's image provider.
  static std::shared_ptr<HXLocationMarkerManager> newWithZIndexRangeForPolygonOverlays(
      const HXZIndexRange& polygonZIndexes);
  // The same with the display-rule manager and the image provider (asked at each request)
  // given.
  static std::shared_ptr<HXLocationMarkerManager> newWithZIndexRangeForPolygonOverlays(
      const HXZIndexRange& polygonZIndexes, std::shared_ptr<HXDisplayRuleManager> rules,
      ImageProviderSource imageProvider);
  ~HXLocationMarkerManager();
  HXLocationMarkerManager(const HXLocationMarkerManager&) = delete;
  HXLocationMarkerManager& operator=(const HXLocationMarkerManager&) = delete;

  // ---- the overlays of a location ----------------------------------------------------------
  // The location's marker, made (untracked, at opacity 0) and kept when missing; none for
  // a location without id. Any thread.
  std::shared_ptr<platform::Marker> markerForLocation(const LocationPtr& location);
  // The location's first map polygon, made and kept when missing; none without id.
  std::shared_ptr<platform::Polygon> polygonForLocation(const LocationPtr& location);
  // The location's map polygons, `count` of them (at least one): those kept, with new ones
  // made and surplus ones taken off the map and forgotten. None without id.
  Polygons polygonsForLocation(const LocationPtr& location, std::size_t count);

  // ---- adding, updating and removing -------------------------------------------------------
  // Loads what the location's marker needs (its own icon, else its rule's) and, once the
  // location or its rule has an icon or the rule a 2D model, puts its overlays on `map`
  // as its rule says for `floor`. Takes the id off the marker kill list.
  void addLocation(const LocationPtr& location, const MapPtr& map, std::int32_t floor);
  void updateViewForLocation(const LocationPtr& location, const MapPtr& map, std::int32_t floor);
  // Attaches or detaches the location's polygons, 2D model and marker for the floor and
  // the camera's zoom, and styles what is attached. A search result shows on its floor
  // at any zoom.
  void updateViewForLocation(const LocationPtr& location, const MapPtr& map, std::int32_t floor,
                             bool showAsSearchResult);
  void updatePolygonForLocation(const LocationPtr& location, const MapPtr& map, std::int32_t floor,
                                bool showAsSearchResult);
  void updateLocation2DModelForLocation(const LocationPtr& location, std::int32_t floor, const MapPtr& map);
  // The same with the location's effective rule, already resolved by the caller.
  void updateLocation2DModelForLocation(const LocationPtr& location, std::int32_t floor, const MapPtr& map,
                                        const std::shared_ptr<HXLocationDisplayRule>& rule);
  // The same for many locations, each with its effective rule (same order). Locations whose
  // rule shows no 2D model at the camera's zoom cost nothing while no model is kept.
  void updateLocation2DModelsForLocations(const std::vector<LocationPtr>& locations,
                                          const std::vector<std::shared_ptr<HXLocationDisplayRule>>& rules,
                                          std::int32_t floor, const MapPtr& map);
  // Takes the location's marker, polygons and 2D model off the map; forgotten later.
  void removeLocationFromMap(const LocationPtr& location);
  // Takes the location's polygons and 2D model off the map; forgotten later.
  void removeLocationPolygonFromMap(const LocationPtr& location);
  void removeLocationsByIds(const std::vector<std::string>& locationIds);

  // ---- look ----------------------------------------------------------------------------------
  // The marker's position and title (the rule's label text, else the name; cut at a blank
  // to at most 30 UTF-16 units).
  void configureMarkerForLocation(const LocationPtr& location,
                                  const std::shared_ptr<HXLocationDisplayRule>& rule);
  // The marker's icon (the icon, or the icon with the label to its right) and anchors.
  void configureLocation(const LocationPtr& location, const std::shared_ptr<HXLocationDisplayRule>& rule);
  // The key under which the marker image cache keeps the label image of the icon, text
  // and icon size in the label settings, text-size step and screen scale in force now.
  static std::string keyForLabelImageCache(const HXImagePtr& icon, const std::string& label,
                                           platform::Size size, std::uint64_t maxLabelWidth);

  // ---- questions -------------------------------------------------------------------------------
  // On the floor, or outside any building (then on every floor).
  static bool shouldLocationShowAtFloor(const HXLocation& location, std::int32_t floor);
  bool shouldLocationShowAtZoomLevel(const LocationPtr& location, double zoom);
  bool shouldLocationShowPolygonAtZoomLevel(const LocationPtr& location, double zoom);
  bool shouldLocationShowAtZoomLevel(const LocationPtr& location, double zoom, std::int32_t floor);
  bool shouldLocationShowPolygonAtZoomLevel(const LocationPtr& location, double zoom, std::int32_t floor);
  bool shouldLocationShow2DModelAtZoomLevel(const LocationPtr& location, float zoom, std::int32_t floor);
  // The display-rule manager's resolved rule of the location.
  std::shared_ptr<HXLocationDisplayRule> resolveDisplayRuleForLocation(const LocationPtr& location);

  // ---- the tables --------------------------------------------------------------------------------
  // Every marker kept, in no particular order.
  std::vector<std::shared_ptr<platform::Marker>> managedMarkers() const;
  // Raised whenever the table forgets a marker: a marker found for a location before is
  // still the location's marker while this has not changed.
  std::uint64_t markerTableGeneration() const;
  std::map<std::string, std::shared_ptr<platform::Marker>> markers() const;
  std::map<std::string, Polygons> polygons() const;
  std::map<std::string, std::shared_ptr<platform::GroundOverlay>> models2d() const;
  std::set<std::string> markerKillList() const;
  std::set<std::string> polygonKillList() const;
  std::set<std::string> models2dKillList() const;
  std::set<std::string> loadingModels2d() const;
  HXZIndexRange zIndexRangeForPolygonOverlays() const;
  // When set, a search result is drawn with its type's rule.
  bool searchResultsShouldShowTypeIcon() const { return searchResultsShouldShowTypeIcon_; }
  void setSearchResultsShouldShowTypeIcon(bool show) { searchResultsShouldShowTypeIcon_ = show; }

  // ---- the kill timer ----------------------------------------------------------------------------
  // Restarts the 5 s until the tables are flushed while the marker kill list holds ids.
  void scheduleMarkerKillTimer();
  // Forgets every overlay on a kill list that is still off the map; empties the lists.
  void onMarkerKillTimerExpiry();

  // The transparent 30 x 30 point image of a marker with nothing to draw; one per process.
  static HXImagePtr createBlankImage();
  // "<HXLocationMarkerManager 0x...: N of M markers on map>"
  std::string debugDescription() const;

 private:
  HXLocationMarkerManager(std::int64_t zIndexStart, std::int64_t zIndexLength,
                          std::shared_ptr<HXDisplayRuleManager> rules, ImageProviderSource imageProvider);

  // Asks the image provider for the image; the answer comes on the main queue.
  void fetchImage(const std::string& url, const std::shared_ptr<HXLocationDisplayRule>& rule,
                  std::function<void(HXImagePtr)> done);
  // Whether the location's own icon failed to load within the retry delay.
  bool ownIconFailedRecently(const std::string& url);
  void rememberFailedIcon(const std::string& url);
  void configureLabel(const LocationPtr& location, const std::shared_ptr<platform::Marker>& marker,
                      const std::shared_ptr<HXLocationDisplayRule>& rule, const HXImagePtr& icon,
                      platform::Size size, platform::Point anchor);
  void configureIconOnly(const LocationPtr& location, const std::shared_ptr<platform::Marker>& marker,
                         const std::shared_ptr<HXLocationDisplayRule>& rule, HXImagePtr icon,
                         platform::Size size, platform::Point anchor);
  void attach2DModel(const LocationPtr& location, const std::shared_ptr<HXLocationDisplayRule>& rule,
                     const MapPtr& map);
  // Takes the overlays of the id off the map.
  void detachOverlays(const std::string& locationId, bool marker);

  const std::int64_t zIndexStart_;
  const std::int64_t zIndexLength_;
  const std::shared_ptr<HXDisplayRuleManager> rules_;
  const ImageProviderSource imageProvider_;
  bool searchResultsShouldShowTypeIcon_ = false;

  mutable platform::Mutex mutex_;
  // Hashed: the marker redraw looks up every eligible location's marker in each redraw.
  std::unordered_map<std::string, std::shared_ptr<platform::Marker>> markers_ CORVELLA_GUARDED_BY(mutex_);
  std::map<std::string, std::shared_ptr<platform::GroundOverlay>> models2d_ CORVELLA_GUARDED_BY(mutex_);
  std::map<std::string, Polygons> polygons_ CORVELLA_GUARDED_BY(mutex_);
  std::uint64_t markerTableGeneration_ CORVELLA_GUARDED_BY(mutex_) = 0;
  std::set<std::string> markerKillList_ CORVELLA_GUARDED_BY(mutex_);
  std::set<std::string> models2dKillList_ CORVELLA_GUARDED_BY(mutex_);
  std::set<std::string> polygonKillList_ CORVELLA_GUARDED_BY(mutex_);
  std::set<std::string> loadingModels2d_ CORVELLA_GUARDED_BY(mutex_);

  // Main thread only: own icon addresses that failed to load, with when they failed.
  std::map<std::string, platform::MonoTime> failedIcons_;
  platform::DelayedCall killTimer_;
};

}  // namespace corvella
