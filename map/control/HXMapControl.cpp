// The map control's creation and teardown.
#include "map/control/HXMapControl.h"

#include "Private/data/caches/HXTileCache.h"
#include "Private/data/logger/HXLogger.h"
#include "Public/data/entry/Corvella.h"
#include "Public/data/entry/HXCorvellaBundle.h"
#include "Public/data/network/HXNetworkReachabilityManager.h"
#include "Public/data/providers/HXAppDataProvider.h"
#include "map/control/HXGMSMapViewDelegate.h"
#include "map/control/HXLoadIndicator.h"
#include "map/floorselector/HXFloorSelectorControl.h"
#include "map/markers/HXLocationMarkerManager.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/mapkit/map_style.h"
#include "platform/runtime/application.h"
#include "platform/storage/file_system.h"

namespace corvella {

using platform::MapView;

namespace {

constexpr float kMinZoom = 1;
constexpr float kMaxZoom = 21;

}  // namespace

std::shared_ptr<HXMapControl> HXMapControl::initWithMap(const std::shared_ptr<MapView>& map) {
  std::shared_ptr<HXMapControl> control(new HXMapControl());
  control->setUp(map);
  return control;
}

void HXMapControl::setUp(const std::shared_ptr<MapView>& map) {
  HXLogger::eventWithName(HXLogEventName::MapInstantiated, HXLogDomain::Map);
  isNetworkReachable_ = HXNetworkReachabilityManager::sharedManager()->isReachable();
  enableConflictResolutionByClustering_ = locationClusteringEnabled();
  enableConflictResolutionByHiding_ = locationHideOnIconOverlapEnabled();
  markerMngr_ =
      HXLocationMarkerManager::newWithZIndexRangeForPolygonOverlays(zIndexRangeForPolygonOverlays());
  userLocationAccessibilityLabel_ = "My Location";
  userLocationAccuracyAccessibilityLabel_ = "My location, accuracy %@m";

  map_ = map;
  initialCameraPos_ = map->camera();
  if (const auto applicationDelegate = map->delegate()) GMSMapViewDelegate_ = applicationDelegate;
  hxMapViewDelegate_ = HXGMSMapViewDelegate::initWithMapControl(shared_from_this());
  map->setDelegate(hxMapViewDelegate_);
  map->setIndoorEnabled(false);

  loader_ = HXLoadIndicator::initOnView(map, "");
  setCurrentFloor(0);
  makeUserLocationMarker();
  platform::Application::shared().beginGeneratingDeviceOrientationNotifications();

  observeNotifications();
  fetchAppData();
  map->setMinZoom(kMinZoom, kMaxZoom);
  setupMapWith(Corvella::getCorvellaAPIKey());
  observePositionProviders();

  std::weak_ptr<HXMapControl> weakSelf = weak_from_this();
  contentSizeObservation_.hxsdk_onContentSizeChange([weakSelf](std::uint64_t) {
    const auto self = weakSelf.lock();
    if (!self) return;
    // Marker images change with the text size: the selection and the search result are
    // shown again on the new markers.
    if (self->selectedLocation_) self->updateSelectedLocationOnMap(self->selectedLocation_);
    if (self->searchResult_) self->updateSearchResultOnMap(self->searchResult_);
    self->updateViewsForMap(self->map_, false);
  });
  if (const auto service = locationService()) service->iAddLocationsObserver(shared_from_this());
  installDefaultTypeRules();
  applyDefaultMapStyle();
  observeMapView();
  reportCameraAtRest();
}

// A map view on screen reports its camera at rest once it has appeared; the map view here
// is drawn only when asked, so the control takes its first camera as at rest itself, in a
// later turn of the main queue. The locations of the first view follow from it.
void HXMapControl::reportCameraAtRest() {
  platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
    const auto self = weakSelf.lock();
    if (self) self->hxMapViewDelegate_->idleAtCameraPosition(*self->map_, self->map_->camera());
  });
}

// The user's position marker and its accuracy circle; they go on the map once a position
// is known.
void HXMapControl::makeUserLocationMarker() {
  userLocationMarker_ = platform::Marker::create();
  userLocationMarker_->setFlat(true);
  userLocationMarker_->setGroundAnchor({0.5, 0.5});
  userLocationMarker_->setZIndex(zIndexForUserLocationMarker());

  const platform::Color accuracy(0.6, 0.65, 1.0, 1.0);
  // No position until a provider gives one.
  userLocationCircle_ = platform::Circle::create(platform::kLocationCoordinateInvalid, 0.1);
  userLocationCircle_->setFillColor(accuracy.withAlpha(0.1));
  userLocationCircle_->setStrokeColor(accuracy.withAlpha(0.2));
  userLocationCircle_->setZIndex(zIndexForPositioningAccuracyCircle());

  userLocationMarkerImage_ = bundleImageNamed("Mylocation");
  userLocationMarker_->setIcon(userLocationMarkerImage_);
  if (!userLocationAccessibilityLabel_.empty())
    userLocationMarker_->setAccessibilityLabel(userLocationAccessibilityLabel_);
}

void HXMapControl::fetchAppData() {
  std::make_shared<HXAppDataProvider>()->getAppDataWithCompletion(
      [](std::shared_ptr<HXAppData> appData, std::optional<HXError> error) {
        Corvella::onAppDataReceived(appData, error);
      });
}

// A map view without a style of its own gets the SDK's.
void HXMapControl::applyDefaultMapStyle() {
  if (map_->mapStyle()) return;
  const auto bundle = HXCorvellaBundle::bundle();
  const auto file = bundle ? bundle->pathForResource("default_map_style", "json") : std::nullopt;
  const auto text = file ? platform::fsx::readFile(*file) : std::nullopt;
  HXError error;
  const auto style = text ? platform::MapStyle::styleWithJsonString(*text, &error) : nullptr;
  if (!style) {
    platform::devLog(
        "The SDK's map style could not be read (" +
            (text ? error.description() : std::string("no default_map_style.json in its bundle")) +
            "); the map keeps the base map's look.",
        platform::LogLevel::Warning);
    return;
  }
  map_->setMapStyle(style);
}

HXMapControl::~HXMapControl() {
  disableLiveData();
  // What the control put on the map view leaves it in a later turn of the main queue.
  std::vector<std::shared_ptr<platform::Overlay>> overlays{userLocationMarker_, userLocationCircle_,
                                                           locationHighlightOutline_};
  for (const auto& [key, outline] : buildingHighlightOutlines_) overlays.push_back(outline);
  for (const auto& marker : markerMngr_->managedMarkers()) overlays.push_back(marker);
  platform::DispatchQueue::main().async([loader = loader_, watermark = watermark_.lock(),
                                         overlays = std::move(overlays), layers = floorTileLayers_] {
    if (loader) {
      loader->indicatorView()->removeFromSuperview();
      loader->textView()->removeFromSuperview();
    }
    if (watermark) watermark->removeFromSuperview();
    for (const auto& overlay : overlays) overlay->setMap(nullptr);
    for (const auto& [key, layer] : layers) {
      layer->setMap(nullptr);
      layer->clearTileCache();
    }
  });
  if (const auto selector = floorSelector())
    platform::DispatchQueue::main().async([selector] { selector->removeFromSuperview(); });
  platform::Application::shared().endGeneratingDeviceOrientationNotifications();
  observations_.clear();
  if (mapViewObservation_) map_->removePropertyObserver(mapViewObservation_);
  contentSizeObservation_.hxsdk_stopMonitoringContentSizeChanges();
  // The application's own map-view delegate gets the map view back.
  map_->setDelegate(GMSMapViewDelegate_);
}

}  // namespace corvella
