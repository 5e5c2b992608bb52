#pragma once
// The map control: puts the solution's indoor content on a map view the application made.
//
// The application makes one control per map view (`initWithMap`) and keeps it; the control
// loads the solution, its venues and buildings and the locations in view, tells its
// delegate once the content is ready, follows the camera and draws on the map view. The
// control installs its own delegate on the map view and passes every map-view callback on
// to the application's map-view delegate; the application may set the map view's
// delegate at any time, the control stays installed.
//
// Everything here runs on the main thread. The control is kept only by the application:
// its map-view delegate, its observers and its callbacks hold it weakly, so dropping the
// last reference tears it down, taking off the map view all it added.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/LiveData/HXLiveUpdateTopic.h"
#include "Public/data/base/HXError.h"
#include "Public/data/locations/HXLocationSource.h"
#include "Public/data/locations/HXLocationsProvider.h"
#include "Public/data/positioning/HXPositionProvider.h"
#include "Public/data/providers/HXSolutionProvider.h"
#include "Public/data/providers/HXVenueProvider.h"
#include "Public/data/records/HXBuildingDataset.h"
#include "Public/data/records/HXLocationDataset.h"
#include "Public/data/records/HXMapStyle.h"
#include "Public/data/records/HXSolution.h"
#include "Public/data/records/HXVenueCollection.h"
#include "Public/data/records/display/HXLocationDisplayRule.h"
#include "Public/routing/HXRoute.h"
#include "Public/routing/HXRoutingProvider.h"
#include "map/control/HXMapControlDelegate.h"
#include "map/control/HXPositionIndicator.h"
#include "map/floorselector/HXFloorSelectorDelegate.h"
#include "map/floorselector/HXFloorSelectorProtocol.h"
#include "map/livedata/HXMappedLocationUpdateHandler.h"
#include "map/markers/HXContentSizeChangeObserving.h"
#include "platform/dispatch/delayed_call.h"
#include "platform/foundation/export.h"
#include "platform/foundation/guarded.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/mapkit/camera_position.h"
#include "platform/mapkit/map_coordinate_bounds.h"
#include "platform/mapkit/map_marker.h"
#include "platform/mapkit/map_shapes.h"
#include "platform/mapkit/map_view.h"
#include "platform/mapkit/tile_layer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/layout_constraint.h"

namespace corvella::platform {
class Operation;
class OperationQueue;
}  // namespace corvella::platform

namespace corvella {

class HXDirectionsRenderer;
class HXFloorSelectorControl;
class HXGMSMapViewDelegate;
class HXLoadIndicator;
class HXClusterMarkerIndex;
class HXLocationCluster;
class HXLocationDisplayMetadata;
class HXLocationMarkerManager;
class HXLocationService;
struct HXMarkerRedraw;

// A range of z-indexes: `length` values from `start`.
struct CORVELLA_EXPORT HXZIndexRange {
  std::int32_t start = 0;
  std::int32_t length = 0;
  bool operator==(const HXZIndexRange&) const = default;
};

// The content fetches the control waits for before it is ready.
enum class HXMapDataFetch : unsigned { Locations = 0, Venues = 1, Buildings = 2, Solution = 3 };

class CORVELLA_EXPORT HXMapControl : public std::enable_shared_from_this<HXMapControl>,
                                     public HXLocationDisplayRuleDelegate,
                                     public HXLocationsObserver,
                                     public HXBuildingDelegate,
                                     public HXVenueProviderDelegate,
                                     public HXFloorSelectorDelegate,
                                     public HXPositionProviderDelegate {
 public:
  using Locations = std::vector<std::shared_ptr<HXLocation>>;

  // ---- creation ---------------------------------------------------------------------------
  // A control on `map`, which it keeps; its content starts loading with the entry class's
  // API key at once.
  static std::shared_ptr<HXMapControl> initWithMap(const std::shared_ptr<platform::MapView>& map);
  ~HXMapControl() override;
  HXMapControl(const HXMapControl&) = delete;
  HXMapControl& operator=(const HXMapControl&) = delete;

  // ---- the content chain ------------------------------------------------------------------
  void setupMapWith(const std::optional<std::string>& solutionId);
  // Starts loading the content of the solution, for the venue with that key when given.
  void setupMapWith(const std::optional<std::string>& solutionId, const std::optional<std::string>& venue);
  // The entry class's API key and this venue.
  void setupMapWithVenue(const std::optional<std::string>& venue);
  // The locations provider becomes the entry class's, the venue provider the control's; the
  // content of the control's solution id and venue starts loading. The routing provider is
  // not used.
  void setupMapWith(const std::shared_ptr<HXLocationsProvider>& locations,
                    const std::shared_ptr<HXVenueProvider>& venues,
                    const std::shared_ptr<HXRoutingProvider>& routing);
  void setupMapWith(const std::optional<std::string>& solutionId, const std::optional<std::string>& venue,
                    const std::shared_ptr<HXLocationsProvider>& locations,
                    const std::shared_ptr<HXVenueProvider>& venues,
                    const std::shared_ptr<HXRoutingProvider>& routing);
  // "HXRequestResetMapNotification": the content of the entry class's API key again.
  void resetMap(const platform::Notification& notification);

  // The solution arrived. Without one (after the network came back) the content stays
  // not ready.
  void onSolutionsReady(const std::shared_ptr<HXSolution>& solution);
  void onVenuesReady(const std::shared_ptr<HXVenueCollection>& venues) override;
  void onBuildingsReady(const std::vector<std::shared_ptr<HXBuilding>>& buildings) override;
  void onBuildingWithinBoundsReady(const std::shared_ptr<HXBuilding>& building) override;
  void onVenueDetailsReady(const std::shared_ptr<HXVenue>&) override {}
  void onBuildingDetailsReady(const std::shared_ptr<HXBuilding>&) override {}
  void onBuildingReady(const std::string&) override {}

  void setVenueCollection(const std::shared_ptr<HXVenueCollection>& venues);
  // The venue of the locations in view, when the control shows another.
  void resolveVenueFromLocations(const std::shared_ptr<HXLocationDataset>& locations);
  // Strikes one fetch off the list of those still outstanding and tells whether the
  // content is ready now.
  void checkDataFetch(unsigned fetch);
  bool mapContentReady() const { return mapContentReady_; }
  void setMapContentReady(bool ready);

  // The solution shown; the class-level `getSolution` is the one most recently set on any
  // control.
  std::shared_ptr<HXSolution> solution() const { return solution_; }
  void setSolution(const std::shared_ptr<HXSolution>& solution);
  static std::shared_ptr<HXSolution> getSolution();
  const std::optional<std::string>& solutionId() const { return solutionId_; }

  // The entry class's locations provider and location service.
  std::shared_ptr<HXLocationsProvider> locationsProvider() const;
  void setLocationsProvider(const std::shared_ptr<HXLocationsProvider>& provider);
  std::shared_ptr<HXLocationService> locationService() const;

  // Chooses the venue and fits the camera to it.
  void setVenue(const std::optional<std::string>& venue);
  void setVenue(const std::optional<std::string>& venue, bool fitBounds);
  const std::optional<std::string>& venue() const { return venue_; }
  std::shared_ptr<HXVenueCollection> venueCollection() const { return venueCollection_; }

  // ---- locations in view ------------------------------------------------------------------
  // Queries the locations in the visible region of the last camera rest; a map-view event
  // (the camera came to rest) takes the region anew first.
  void updateViewsForMap(const std::shared_ptr<platform::MapView>& map, bool isMapViewEvent);
  // A data set of the locations in view arrived.
  void onLocationsReady(const std::shared_ptr<HXLocationDataset>& locations);
  std::shared_ptr<HXLocationDataset> locationData() const { return locationData_; }
  void setLocationData(const std::shared_ptr<HXLocationDataset>& locations);
  std::shared_ptr<HXLocationDataset> pendingLocationData() const { return pendingLocationData_; }
  void setPendingLocationData(const std::shared_ptr<HXLocationDataset>& locations) {
    pendingLocationData_ = locations;
  }
  std::optional<platform::MapCoordinateBounds> lastIdledMapBounds() const;
  // Requests a marker redraw.
  void redrawMarkerIcons();
  // Announces the updated locations that are now in view to the delegate.
  void notifyPendingMapUpdates();
  void notifyMapUpdates(const Locations& locations);
  // The locations in the last resting view (with a margin of 0.0001 degree) on the
  // current floor; a location without a floor is on every floor.
  Locations locationsFilteredByViewport(const Locations& locations) const;

  // ---- which locations are drawn ----------------------------------------------------------
  // Rebuilds the locations that take part in the next marker redraw.
  void setupLocationsEligibleForDisplay();
  const Locations& locationsEligibleForDisplay() const { return locationsEligibleForDisplay_; }
  void addLocationToMap(const std::shared_ptr<HXLocation>& location);
  void addLocationToMap(const std::shared_ptr<HXLocation>& location, std::int32_t floor);
  // Takes every location marker of the location data off the map, or puts them back.
  void setMapLocationsHidden(bool hidden);
  std::shared_ptr<HXLocationMarkerManager> markerMngr() const { return markerMngr_; }

  // The location service's reports.
  void onLocationsUpdate(const Locations& locations,
                         const std::shared_ptr<HXLocationSource>& source) override;
  void onLocationsDelete(const std::vector<std::string>& locationIds,
                         const std::shared_ptr<HXLocationSource>& source) override;
  void onStatusChange(HXLocationSourceStatus, const std::shared_ptr<HXLocationSource>&) override {}

  // ---- display rules ----------------------------------------------------------------------
  // A type rule (named after its type), or the user-position rule ("my-location"). Type
  // rules given before the solution arrived wait for it.
  void setDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule);
  void setDisplayRules(const std::vector<std::shared_ptr<HXLocationDisplayRule>>& rules);
  // Deprecated: setDisplayRule / setDisplayRules, with a warning in the developer log.
  void addDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule);
  void addDisplayRules(const std::vector<std::shared_ptr<HXLocationDisplayRule>>& rules);
  std::shared_ptr<HXLocationDisplayRule> getDisplayRuleForTypeNamed(const std::string& type) const;
  std::shared_ptr<HXLocationDisplayRule> getEffectiveDisplayRuleForLocation(const HXLocation& location) const;
  // A rule of the location's own; a location without id is left alone.
  void setDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule,
                      const std::shared_ptr<HXLocation>& location);
  void setDisplayRuleNamed(const std::string& type, const std::shared_ptr<HXLocation>& location);
  void setDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule, const Locations& locations);
  void resetDisplayRuleForLocation(const std::shared_ptr<HXLocation>& location);
  void resetDisplayRulesForLocations(const Locations& locations);
  std::shared_ptr<HXLocationDisplayRule> defaultDisplayRule() const;
  void setDefaultDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule);
  // A rule in use changed: the views are updated once per 300 ms window of changes.
  void displayRuleWasUpdated(HXLocationDisplayRule& rule) override;
  std::uint64_t displayRuleChangeCount() const { return displayRuleChangeCount_; }
  const std::vector<std::shared_ptr<HXLocationDisplayRule>>& pendingDisplayRules() const {
    return pendingDisplayRules_;
  }
  std::shared_ptr<HXLocationDisplayRule> userLocationRule() const { return userLocationRule_; }

  // ---- buildings and floors ---------------------------------------------------------------
  std::optional<std::int32_t> currentFloor() const { return currentFloor_; }
  // None, or the floor shown already, change nothing.
  void setCurrentFloor(std::optional<std::int32_t> floor);
  // The building in focus; none until one is shown.
  std::shared_ptr<HXBuilding> currentBuilding() const { return currentBuilding_; }
  void setCurrentBuilding(const std::shared_ptr<HXBuilding>& building) { currentBuilding_ = building; }

  // ---- the floor selector -----------------------------------------------------------------
  // The application's selector when one is set, else the built-in one (none until the
  // venues arrived).
  std::shared_ptr<HXFloorSelectorProtocol> effectiveFloorSelector() const;
  // Makes the built-in selector, at most half the map view's height high (180 points while
  // the map view has no height), and puts it on the map view unless it is hidden.
  void createDefaultFloorSelector();
  std::shared_ptr<HXFloorSelectorControl> floorSelector() const { return floorSelector_.get(); }
  std::shared_ptr<HXFloorSelectorProtocol> customFloorSelector() const { return customFloorSelector_; }
  // Shows the application's selector, with the control as its delegate, in place of the
  // built-in one, which is dropped; none brings the built-in one back once a building is
  // shown. The previous custom selector loses its delegate and leaves the screen.
  void setCustomFloorSelector(const std::shared_ptr<HXFloorSelectorProtocol>& selector);
  // The user picked a floor in the selector: it is shown and the delegate hears
  // floorDidChange.
  void floorHasChanged(double floor) override;
  // The building in view as a location; the delegate hears of each change.
  std::shared_ptr<HXLocation> focusedBuildingLocation() const { return focusedBuildingLocation_.lock(); }
  void setFocusedBuildingLocation(const std::shared_ptr<HXLocation>& building);
  // Draws the building's outline on the floor, taking every other building outline off.
  void displayOutline(std::optional<std::int32_t> floor, const std::shared_ptr<HXBuilding>& building);
  // Attaches the floor tile layer of the current venue and floor, made on first use.
  void reloadTilelayer();
  // Takes every floor tile layer off the map.
  void clearBuildingLayers();
  // Empties the tile cache of every floor tile layer.
  void clearTileCache();
  std::shared_ptr<platform::TileLayer> currentFloorLayer() const { return currentFloorLayer_; }
  // The look of highlighted locations and building outlines; made on first read.
  std::shared_ptr<HXLocationDisplayRule> locationHighlightDisplayRule();
  void setLocationHighlightDisplayRule(const std::shared_ptr<HXLocationDisplayRule>& rule);

  // ---- settings ---------------------------------------------------------------------------
  std::shared_ptr<HXMapControlDelegate> delegate() const { return delegate_.lock(); }
  // Held weakly. A delegate that gives cluster sizes and cluster images turns the SDK's own
  // cluster images off for good.
  void setDelegate(const std::weak_ptr<HXMapControlDelegate>& delegate);
  std::shared_ptr<HXMapStyle> mapStyle() const { return mapStyle_; }
  // The venue style whose floor tiles are shown; empties the online tile cache.
  void setMapStyle(const std::shared_ptr<HXMapStyle>& style);
  // The content language (stored by the entry class's language store).
  static std::optional<std::string> language();
  static void setLanguage(const std::optional<std::string>& language);
  // Clears the selection and the search result shown.
  void clearMap();

  // ---- the on-map logo --------------------------------------------------------------------
  bool isWatermarkEnabled() const { return isWatermarkEnabled_; }
  // Shows or removes the maker's logo in the bottom right of the map view's safe area.
  void setIsWatermarkEnabled(bool enabled);
  void setupWatermark();
  // Asks the application to open the maker's web site.
  void openHalvexSite();
  std::shared_ptr<platform::ImageView> watermark() const { return watermark_.lock(); }
  std::shared_ptr<platform::LayoutConstraint> bottomConstraint() const { return bottomConstraint_; }

  // ---- network reachability ---------------------------------------------------------------
  bool isNetworkReachable() const { return isNetworkReachable_; }
  // Losing the network before the content is ready, with no offline content, reports
  // 103000 to the delegate; regaining it then fetches the solution again.
  void setIsNetworkReachable(bool reachable);

  // ---- class-level display settings (main thread) -----------------------------------------
  static platform::Font mapLabelFont();
  static void setMapLabelFont(const platform::Font& font);
  static void setMapLabelFont(const platform::Font& font, bool showHalo);
  static bool isMapLabelHaloEnabled();
  static platform::Color mapLabelColor();
  static void setMapLabelColor(const platform::Color& color);
  static platform::Size mapIconSize();
  static void setMapIconSize(const platform::Size& size);
  // Marker clustering: the application's choice wins over the solution's app settings.
  static bool locationClusteringEnabled();
  static void setLocationClusteringEnabled(bool enabled);
  // Hiding markers whose icons overlap a more important one; the same rule.
  static bool locationHideOnIconOverlapEnabled();
  static void setLocationHideOnIconOverlapEnabled(bool enabled);
  // "HX_APP_DATA_UPDATE": takes the app settings' clustering and hiding choices.
  void onAppDataUpdate(const platform::Notification& notification);

  // ---- z-indexes --------------------------------------------------------------------------
  static HXZIndexRange zIndexRangeForCorvellaOverlays() { return {1000000, 699999}; }
  static HXZIndexRange zIndexRangeForPolygonOverlays() { return {1000000, 200000}; }
  static HXZIndexRange zIndexRangeFor2DModelOverlays() { return {1200000, 300000}; }
  static std::int32_t zIndexForBuildingOutlineHighlight() { return 1500000; }
  static std::int32_t zIndexForLocationOutlineHighlight() { return 1500010; }
  static std::int32_t zIndexForPositioningAccuracyCircle() { return 1500030; }
  static std::int32_t zIndexForUserLocationMarker() { return 1500040; }
  static HXZIndexRange zIndexRangeForCorvellaTileLayers() { return {0, 1}; }

  // ---- cluster markers -------------------------------------------------------------------
  // The cluster markers on the map now.
  const std::vector<std::shared_ptr<platform::Marker>>& clusterMarkers() const { return clusterMarkers_; }
  // The image size of a cluster of `count` markers with that clustering id; called on the
  // marker redraw queue.
  platform::Size getImageSizeForLocationClusterWithCount(std::uint32_t count, const std::string& clusterId);
  // An applied redraw's cluster records become the cluster markers on the map. The markers
  // of the members are looked up unless `markersByTag` holds them at their records' tags.
  // `takeovers`, when given, holds for each shown cluster record in order the place of the
  // current cluster marker it takes over (none: a new marker), worked out off the main thread.
  void applyClusterRecords(const std::vector<std::shared_ptr<HXLocationDisplayMetadata>>& records,
                           const std::vector<std::shared_ptr<platform::Marker>>& markersByTag = {},
                           const std::vector<std::optional<std::size_t>>* takeovers = nullptr);
  // The current cluster markers not in the list leave the map; none counts as an empty list.
  void replaceCurrentClusterMarkersWith(
      const std::optional<std::vector<std::shared_ptr<platform::Marker>>>& markers);
  // The current cluster marker that shares locations with the cluster, when exactly one
  // does. A marker taken by a cluster of the redraw being applied carries that cluster
  // already, so another cluster of it (none shares its locations) cannot take it again.
  std::shared_ptr<platform::Marker> findExistingClusterMarkerForCluster(
      const HXLocationCluster& cluster) const;
  // Gives the marker the cluster's image: the delegate's (a transparent image of the final
  // size until an asynchronous one arrives) or the SDK's. Icons change on the main queue only.
  void imageForCluster(const std::shared_ptr<HXLocationCluster>& cluster,
                       const std::shared_ptr<platform::Marker>& marker);
  // Outlines every record's rectangle on the map view (blue when shown, green for a hidden
  // location, red for anything else hidden), replacing the outlines drawn before.
  void debug_showMarkerRects(const std::vector<std::shared_ptr<HXLocationDisplayMetadata>>& records);
  // A line of test code per record (its rectangle, rank, clustering id and location); none
  // for no records.
  static std::optional<std::string> debug_generateClusteringTestCode(
      const std::vector<std::shared_ptr<HXLocationDisplayMetadata>>& records);

  // ---- selection, search results, camera and user position --------------------------------
  // Selects the location: its marker becomes the map view's selected marker and its area
  // gets the highlight outline; none clears the selection. The location selected already
  // changes nothing.
  void setSelectedLocation(const std::shared_ptr<HXLocation>& location);
  // Makes the location's marker the map view's selected marker when it is on the map.
  void performMarkerSelectionForLocation(const std::shared_ptr<HXLocation>& location);
  // Applies the selection again after the markers were rebuilt.
  void updateSelectedLocationOnMap(const std::shared_ptr<HXLocation>& location);
  // Draws the highlight outline around the location's polygon, or takes it off the map.
  void displayOutlineForLocation(const std::shared_ptr<HXLocation>& location);
  std::shared_ptr<platform::Polygon> locationHighlightOutline() const { return locationHighlightOutline_; }
  // The location behind the marker: the selected location itself, else a copy of the first
  // of the location data, then of the search result, with that marker; none without one.
  std::shared_ptr<HXLocation> getLocation(const std::shared_ptr<platform::Marker>& marker);
  // A copy of the location with the id, looked for in the search result first, then in the
  // location data; none without location data or a match.
  std::shared_ptr<HXLocation> getLocationById(const std::string& locationId) const;
  // Shows these locations in place of the location data (clearing the selection when
  // given); none shows the location data again.
  void setSearchResult(const std::optional<Locations>& result);
  void updateSearchResultOnMap(const std::optional<Locations>& result);
  // Draws the search result; `fit` moves the camera to show all of it with 80 points to
  // spare on each side.
  void showSearchResult(bool fit);
  // Moves the camera onto the location and shows its floor.
  void goTo(const std::shared_ptr<HXLocation>& location);
  // Brings the location's area into view, moving the camera only when it is not all in
  // view already.
  void showAreaOfLocation(const std::shared_ptr<HXLocation>& location);
  // The same for any bounds: with `forceZoom`, or when they are larger than the view, the
  // camera fits them with 44 points to spare; otherwise it centres on `center` at the
  // current zoom. Bearing and viewing angle stay.
  void showAreaOfCoordinateBounds(const std::optional<platform::MapCoordinateBounds>& bounds,
                                  const platform::LocationCoordinate& center, bool forceZoom);
  // Whether the user's position is drawn (off at first); switching it on draws it again
  // from the last position.
  bool showUserPosition() const { return showUserPosition_; }
  void showUserPosition(bool show);
  // Makes the provider the control's only one and becomes its delegate.
  void addPositionProvider(const std::shared_ptr<HXPositionProvider>& provider);
  const std::vector<std::shared_ptr<HXPositionProvider>>& positionProviders() const {
    return positionProviders_;
  }
  // A provider's new position: the user's marker and circle move, the delegate hears it.
  // Called by the providers on the main thread.
  void onPositionUpdate(const std::shared_ptr<HXPositionResult>& position) override;
  // A running provider that failed is restarted after a delay of 10; the idle others start.
  void onPositionFailed(const std::shared_ptr<HXPositionProvider>& provider) override;
  // Moves the user's marker and accuracy circle (radius in metres, 0 when not above 0). A
  // heading that is not a number keeps the marker's rotation; an invalid coordinate
  // changes nothing.
  void setUserLocation(const platform::LocationCoordinate& coordinate, std::optional<double> floor,
                       double accuracy, double heading);
  // Puts the user's marker and circle on the map for the floor shown: in full with the
  // circle on the user's floor, at half opacity without it on another.
  void redrawUserLocationForFloor(std::optional<double> floor);
  // The older position record, made at the first position and kept up to date.
  std::shared_ptr<HXPositionIndicator> currentPosition() const { return currentPosition_; }
  void setCurrentPosition(const std::shared_ptr<HXPositionIndicator>& position);
  void updateCurrentPosition(const std::shared_ptr<HXPositionResult>& position);
  // Degrees to radians; radians to degrees, within (-360, 360) with the input's sign.
  static double ToRad(double degrees);
  static double ToDeg(double radians);

  // ---- touch ------------------------------------------------------------------------------
  // The venue markers on the map: a tap on one picks its venue (its user data, an HXVenue).
  const std::vector<std::shared_ptr<platform::Marker>>& venueMarkers() const { return venueMarkers_; }
  void setVenueMarkers(std::vector<std::shared_ptr<platform::Marker>> markers) {
    venueMarkers_ = std::move(markers);
  }

  // ---- directions renderer ----
  // The renderer that last announced drawing a leg; the leg it draws is
  // currentlyRenderedRouteLeg until it announces it stopped.
  std::shared_ptr<HXDirectionsRenderer> currentDirectionsRenderer() const {
    return currentDirectionsRenderer_.lock();
  }
  void directionsRenderingStarted(const platform::Notification& notification);
  void directionsRenderingStopped(const platform::Notification& notification);

  // ---- live data on the map ----------------------------------------------------------------
  // Live values of the enabled domain types are subscribed for what is in view (after each
  // view update) and shown as badges on the markers of the locations that received them,
  // or handed to the type's handler. Main thread.
  using LiveTopics = std::vector<std::shared_ptr<const HXLiveUpdateTopic>>;
  // Enables the type with badges drawn by the SDK (a handler given before is dropped);
  // subscriptions and badges follow at the next view update.
  void enableLiveData(const std::string& domainType);
  // Enables the type with the application's handler (held weakly) in place of badges.
  void enableLiveData(const std::string& domainType,
                      const std::shared_ptr<HXMappedLocationUpdateHandler>& handler);
  // The type's badges go; its subscriptions go at the next view update.
  void disableLiveData(const std::string& domainType);
  // Every type: every badge goes and every subscription held is given up.
  void disableLiveData();
  // Subscribes what `locations` (those in view) need and gives up what they no longer do.
  void updateLiveSubscriptionsForLocations(const Locations& locations);
  // Builds the badges of locations in view whose live values changed.
  void updateLiveAppearanceForLocations(const Locations& locations);
  // Applies the live rules held, or resets those of types no longer enabled (queued).
  void applyCurrentLiveAppearance();
  // The topics this control holds through the live-data manager.
  LiveTopics liveSubscriptions() const { return dynamicSubscriptions_.value_or(LiveTopics{}); }
  // The live rule last built for the location id; none when it has none.
  std::shared_ptr<HXLocationDisplayRule> liveDisplayRuleForLocationId(const std::string& locationId) const;

  // ---- marker redraws ---------------------------------------------------------------------
  // The serial queue the redraw operations run on ("HXMapControl.markerRedrawQueue"), made
  // on first use.
  std::shared_ptr<platform::OperationQueue> markerRedrawQueue();
  // Cancels the queued redraws a new one makes stale, then queues it: within 0.25 s of the
  // last applied redraw every queued one, the running one included; later every one
  // waiting behind the running one.
  void queueMarkerRedrawOperation(const std::shared_ptr<platform::Operation>& operation);
  // Seconds of the platform's monotonic clock at which the last redraw was applied; 0
  // before the first.
  double latestTimeOfIconRedraw() const { return latestTimeOfIconRedraw_; }
  // The clusters of the redraw being applied; empty outside its apply step.
  const std::vector<std::shared_ptr<HXLocationCluster>>& keepClustersAlive() const {
    return keepClustersAlive_;
  }

  // ---- plain properties -------------------------------------------------------------------
  std::shared_ptr<platform::MapView> map() const { return map_; }
  std::shared_ptr<platform::MapViewDelegate> GMSMapViewDelegate() const { return GMSMapViewDelegate_.lock(); }
  std::shared_ptr<HXGMSMapViewDelegate> hxMapViewDelegate() const { return hxMapViewDelegate_; }
  std::shared_ptr<HXLoadIndicator> loader() const { return loader_; }
  std::shared_ptr<HXSolutionProvider> solutionProvider() const { return solutionProvider_; }
  void setSolutionProvider(const std::shared_ptr<HXSolutionProvider>& provider) {
    solutionProvider_ = provider;
  }
  std::shared_ptr<HXVenueProvider> venueProvider() const { return venueProvider_; }
  void setVenueProvider(const std::shared_ptr<HXVenueProvider>& provider) { venueProvider_ = provider; }
  std::shared_ptr<HXBuildingDataset> buildings() const { return buildings_; }
  void setBuildings(const std::shared_ptr<HXBuildingDataset>& buildings) { buildings_ = buildings; }
  std::shared_ptr<HXRoute> currentRoute() const { return currentRoute_; }
  // The route leg the directions renderer is drawing, or none.
  std::shared_ptr<HXRouteLeg> currentlyRenderedRouteLeg() const { return currentlyRenderedRouteLeg_; }
  void setCurrentlyRenderedRouteLeg(const std::shared_ptr<HXRouteLeg>& leg) {
    currentlyRenderedRouteLeg_ = leg;
  }
  void setCurrentRoute(const std::shared_ptr<HXRoute>& route) { currentRoute_ = route; }
  std::shared_ptr<HXLocation> selectedLocation() const { return selectedLocation_; }
  const std::optional<Locations>& searchResult() const { return searchResult_; }
  std::optional<platform::CameraPosition> currentCameraPosition() const { return currentCameraPosition_; }
  void setCurrentCameraPosition(std::optional<platform::CameraPosition> camera) {
    currentCameraPosition_ = camera;
  }
  std::shared_ptr<platform::Marker> userLocationMarker() const { return userLocationMarker_; }
  std::shared_ptr<platform::Circle> userLocationCircle() const { return userLocationCircle_; }
  std::shared_ptr<platform::Image> userLocationMarkerImage() const { return userLocationMarkerImage_; }
  const std::string& userLocationAccessibilityLabel() const { return userLocationAccessibilityLabel_; }
  void setUserLocationAccessibilityLabel(std::string label) {
    userLocationAccessibilityLabel_ = std::move(label);
  }
  const std::string& userLocationAccuracyAccessibilityLabel() const {
    return userLocationAccuracyAccessibilityLabel_;
  }
  void setUserLocationAccuracyAccessibilityLabel(std::string label) {
    userLocationAccuracyAccessibilityLabel_ = std::move(label);
  }
  const Locations& pendingMapUpdateLocations() const { return pendingMapUpdateLocations_; }

  bool floorSelectorHidden() const { return floorSelectorHidden_; }
  // Takes the built-in floor selector off the map view or puts it back; a custom selector
  // is the application's to show.
  void setFloorSelectorHidden(bool hidden);
  bool mapLocationsHidden() const { return mapLocationsHidden_; }
  bool useDefaultClusterImages() const { return useDefaultClusterImages_; }
  void setUseDefaultClusterImages(bool use) { useDefaultClusterImages_ = use; }
  bool asyncClusterImages() const { return asyncClusterImages_; }
  bool syncClusterImages() const { return syncClusterImages_; }
  bool enableConflictResolutionByClustering() const { return enableConflictResolutionByClustering_; }
  void setEnableConflictResolutionByClustering(bool on) { enableConflictResolutionByClustering_ = on; }
  bool enableConflictResolutionByHiding() const { return enableConflictResolutionByHiding_; }
  void setEnableConflictResolutionByHiding(bool on) { enableConflictResolutionByHiding_ = on; }
  bool enableConflictResolutionByHidingRouteOverlap() const {
    return enableConflictResolutionByHidingRouteOverlap_;
  }
  void setEnableConflictResolutionByHidingRouteOverlap(bool on) {
    enableConflictResolutionByHidingRouteOverlap_ = on;
  }
  bool enableGhostMarkers() const { return enableGhostMarkers_; }
  void setEnableGhostMarkers(bool on) { enableGhostMarkers_ = on; }
  bool enableConflictResolutionDebugRects() const { return enableConflictResolutionDebugRects_; }
  void setEnableConflictResolutionDebugRects(bool on) { enableConflictResolutionDebugRects_ = on; }
  bool removeSelectedLocationFromMapWhenDeselected() const {
    return removeSelectedLocationFromMapWhenDeselected_;
  }
  void setRemoveSelectedLocationFromMapWhenDeselected(bool on) {
    removeSelectedLocationFromMapWhenDeselected_ = on;
  }
  bool userGestureInProgress() const { return userGestureInProgress_; }
  void setUserGestureInProgress(bool inProgress) { userGestureInProgress_ = inProgress; }
  bool trackingPosition() const { return trackingPosition_; }
  void setTrackingPosition(bool tracking) { trackingPosition_ = tracking; }
  std::int32_t accuracyCriteria() const { return accuracyCriteria_; }
  void setAccuracyCriteria(std::int32_t metres) { accuracyCriteria_ = metres; }

 private:
  friend class HXGMSMapViewDelegate;
  HXMapControl() = default;

  // Creation, in order, once the control is shared.
  void setUp(const std::shared_ptr<platform::MapView>& map);
  void makeUserLocationMarker();
  void observeNotifications();
  void fetchAppData();
  void installDefaultTypeRules();
  void applyDefaultMapStyle();
  void observeMapView();
  void reportCameraAtRest();
  // The map view's `delegate` or `padding` was assigned.
  void mapViewPropertyChanged(platform::MapViewProperty property);
  void reachabilityChanged(const platform::Notification& notification);
  void onCorvellaLanguageChanged(const platform::Notification& notification);
  void takeSolutionTypeRules(const HXSolution& solution);
  // `marker` becomes the location's marker when the test looked it up.
  bool isEligible(const std::shared_ptr<HXLocation>& location, bool searching, double zoom,
                  std::int32_t floor, const platform::MapCoordinateBounds& visible,
                  std::shared_ptr<platform::Marker>& marker);
  void onTileCacheStrategyChanged(const platform::Notification& notification);
  bool takeDisplayRuleForLocation(const std::shared_ptr<HXLocationDisplayRule>& rule, HXLocation& location);
  void applyDisplayRuleChange();
  // A solution fetch brought none: the delegate hears the error (100410 when the fetch
  // gave none).
  void reportMissingSolution(const std::optional<HXError>& error);
  void fitCameraToVenue(const HXVenue& venue);
  bool searchResultKeepsFloor(std::int32_t floor) const;
  std::shared_ptr<HXVenue> venueWithKey(const std::optional<std::string>& key) const;

  // The fetches still outstanding, replaced and struck under one lock.
  mutable platform::Mutex fetchMutex_;
  std::vector<unsigned> requiredDataFetchList_ CORVELLA_GUARDED_BY(fetchMutex_);

  std::shared_ptr<platform::MapView> map_;
  std::weak_ptr<platform::MapViewDelegate> GMSMapViewDelegate_;
  std::shared_ptr<HXGMSMapViewDelegate> hxMapViewDelegate_;
  std::weak_ptr<HXMapControlDelegate> delegate_;
  std::shared_ptr<HXLoadIndicator> loader_;
  platform::CameraPosition initialCameraPos_;
  std::optional<platform::CameraPosition> currentCameraPosition_;

  std::optional<std::string> solutionId_;
  std::optional<std::string> venue_;
  std::shared_ptr<HXSolutionProvider> solutionProvider_;
  std::shared_ptr<HXVenueProvider> venueProvider_;
  std::shared_ptr<HXSolution> solution_;
  std::shared_ptr<HXVenueCollection> venueCollection_;
  std::shared_ptr<HXBuildingDataset> buildings_;
  std::shared_ptr<HXLocationDataset> locationData_;
  std::shared_ptr<HXLocationDataset> pendingLocationData_;
  std::shared_ptr<HXMapStyle> mapStyle_;
  std::shared_ptr<HXRoute> currentRoute_;
  std::shared_ptr<HXRouteLeg> currentlyRenderedRouteLeg_;
  std::shared_ptr<HXLocation> selectedLocation_;
  std::optional<Locations> searchResult_;
  Locations pendingMapUpdateLocations_;
  std::vector<std::shared_ptr<HXLocationDisplayRule>> pendingDisplayRules_;
  std::shared_ptr<HXLocationDisplayRule> userLocationRule_;
  std::uint64_t displayRuleChangeCount_ = 0;
  std::optional<std::int32_t> currentFloor_ = 0;
  std::shared_ptr<HXBuilding> currentBuilding_;
  std::shared_ptr<HXLocationMarkerManager> markerMngr_;
  Locations locationsEligibleForDisplay_;
  // Floor tile layers by "<venue>_<floor>", and the one on the map.
  std::map<std::string, std::shared_ptr<platform::TileLayer>> floorTileLayers_;
  std::shared_ptr<platform::TileLayer> currentFloorLayer_;
  std::weak_ptr<HXLocation> focusedBuildingLocation_;
  std::shared_ptr<HXLocationDisplayRule> locationHighlightDisplayRule_;
  // Building outlines by building, floor and the polygon's place among the floor's.
  struct CORVELLA_HIDDEN OutlineKey {
    std::string building;
    std::int32_t floor = 0;
    std::size_t index = 0;
    auto operator<=>(const OutlineKey&) const = default;
  };
  std::map<OutlineKey, std::shared_ptr<platform::Polygon>> buildingHighlightOutlines_;
  std::shared_ptr<HXFloorSelectorProtocol> customFloorSelector_;
  platform::Guarded<std::shared_ptr<HXFloorSelectorControl>> floorSelector_;

  // The visible region at the last camera rest, replaced under its lock.
  mutable platform::Mutex idledBoundsMutex_;
  std::optional<platform::MapCoordinateBounds> lastIdledMapBounds_ CORVELLA_GUARDED_BY(idledBoundsMutex_);
  // Applies the data set that arrived last, 0.1 s after its arrival.
  platform::DelayedCall pendingLocationDataCall_;

  std::shared_ptr<platform::Marker> userLocationMarker_;
  std::shared_ptr<platform::Circle> userLocationCircle_;
  std::shared_ptr<platform::Image> userLocationMarkerImage_;
  std::string userLocationAccessibilityLabel_;
  std::string userLocationAccuracyAccessibilityLabel_;

  std::weak_ptr<platform::ImageView> watermark_;
  std::shared_ptr<platform::LayoutConstraint> bottomConstraint_;

  bool trackingPosition_ = false;
  std::int32_t accuracyCriteria_ = 2000;
  bool floorSelectorHidden_ = false;
  bool mapLocationsHidden_ = false;
  bool mapContentReady_ = false;
  bool isWatermarkEnabled_ = false;
  bool useDefaultClusterImages_ = true;
  bool asyncClusterImages_ = false;
  bool syncClusterImages_ = false;
  bool enableConflictResolutionByClustering_ = false;
  bool enableConflictResolutionByHiding_ = true;
  bool enableConflictResolutionByHidingRouteOverlap_ = true;
  bool enableGhostMarkers_ = false;
  bool enableConflictResolutionDebugRects_ = false;
  bool removeSelectedLocationFromMapWhenDeselected_ = false;
  bool isNetworkReachable_ = false;
  bool userGestureInProgress_ = false;

  std::vector<std::shared_ptr<platform::Marker>> clusterMarkers_;

  // ---- selection, search results, camera and user position
  // "HX_POSITION_PROVIDER_REASSIGNED": the entry class's new provider replaces the ones
  // this control listened to.
  void observePositionProviders();
  void positionProviderReassigned(const platform::Notification& notification);
  std::shared_ptr<platform::Polygon> locationHighlightOutline_ = platform::Polygon::create();
  bool showUserPosition_ = false;
  std::shared_ptr<HXPositionIndicator> currentPosition_;
  std::vector<std::shared_ptr<HXPositionProvider>> positionProviders_;

  std::vector<std::shared_ptr<platform::Marker>> venueMarkers_;

  // ---- directions renderer ----
  void observeDirectionsRendering();
  std::weak_ptr<HXDirectionsRenderer> currentDirectionsRenderer_;

  // ---- live data on the map ----
  // Everything here is touched on the main thread only: the badge builds get copies of
  // what they read (the handlers, each location's underlying rule) before they are queued.
  struct CORVELLA_HIDDEN LiveBadgeJob;
  struct CORVELLA_HIDDEN LiveBadgeResult;
  // The location's rule from before any live rule: taken once from its effective rule and
  // kept until live data are turned off.
  std::shared_ptr<HXLocationDisplayRule> originalRuleForLocation(const HXLocation& location);
  LiveTopics wantedLiveTopics(const Locations& locations);
  void takeLiveBadges(std::vector<LiveBadgeResult> results, std::uint64_t generation);
  // Gives the location its normal rule back when `rule` is the one it shows.
  void resetLiveRule(const std::shared_ptr<HXLocation>& location,
                     const std::shared_ptr<HXLocationDisplayRule>& rule);
  // Domain type name -> wrapper: a type is enabled exactly when it is a key here.
  std::map<std::string, HXMappedLocationUpdateHandlerWrapper> liveUpdateHandlers_;
  std::map<std::string, std::shared_ptr<HXLocationDisplayRule>> liveDisplayRules_;
  std::map<std::string, std::shared_ptr<HXLocation>> liveLocations_;
  std::map<std::string, std::shared_ptr<HXLocationDisplayRule>> originalDisplayRules_;
  std::optional<LiveTopics> dynamicSubscriptions_;
  // Per location id: the sequence number of the last badge build started and of the one
  // whose rule is held; a build finishing after a newer one was taken is dropped.
  std::map<std::string, std::uint64_t> liveBadgeBuildsStarted_;
  std::map<std::string, std::uint64_t> liveBadgeBuildShown_;
  // Raised when live data are turned off: builds started before are dropped.
  std::uint64_t liveDataGeneration_ = 0;

  // ---- marker redraws ----
  // Sets opacity and tappability of a finished redraw's markers, its cluster markers and
  // the redraw time (main thread).
  void applyMarkerRedraw(HXMarkerRedraw& redraw);
  std::shared_ptr<platform::OperationQueue> markerRedrawQueue_;
  double latestTimeOfIconRedraw_ = 0;
  std::vector<std::shared_ptr<HXLocationCluster>> keepClustersAlive_;
  // The marker of each eligible location (same order), found while they were chosen, and
  // the marker table's generation then: redraws take them instead of looking them up.
  std::shared_ptr<const std::vector<std::shared_ptr<platform::Marker>>> eligibleMarkers_;
  std::uint64_t eligibleMarkersGeneration_ = 0;
  // The index of `clusterMarkers_` when known, and a count raised whenever they change: a
  // redraw's takeovers worked out against the markers of an older count are not used.
  std::shared_ptr<const HXClusterMarkerIndex> clusterMarkerIndex() const;
  std::shared_ptr<const HXClusterMarkerIndex> clusterMarkerIndex_;
  std::uint64_t clusterMarkersGeneration_ = 0;

  std::vector<platform::ObserverToken> observations_;
  std::uint64_t mapViewObservation_ = 0;
  HXContentSizeChangeObserving contentSizeObservation_;
};

}  // namespace corvella
