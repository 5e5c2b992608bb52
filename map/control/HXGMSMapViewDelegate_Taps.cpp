// Taps on the map, on markers and on overlays: which location the user meant.
#include <algorithm>
#include <any>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Private/data/logger/HXLogger.h"
#include "Public/data/geometry/HXGeometryContainmentMetadata.h"
#include "Public/data/geometry/HXMapExtend.h"
#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/locations/HXLocationQuery.h"
#include "Public/data/records/HXVenue.h"
#include "map/control/HXCoordinateBoundsExtensions.h"
#include "map/control/HXGMSMapViewDelegate.h"
#include "map/control/HXMapControl.h"
#include "map/markers/HXLocationMarkerManager.h"
#include "map/redraw/HXLocationCluster.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_loop.h"
#include "platform/mapkit/map_view.h"
#include "platform/mapkit/sphere_geometry.h"
#include "platform/runtime/application.h"

namespace corvella {

using platform::LocationCoordinate;
using platform::MapView;
using platform::MapViewDelegate;
using platform::Marker;
using Locations = std::vector<std::shared_ptr<HXLocation>>;

namespace {

// The tap box is 44 points square, the size of a finger's touch.
constexpr double kTapBoxPoints = 44;
// The least half-size of the tap box in degrees, and the one without a usable view.
constexpr double kSmallestTapBoxHalfSize = 0.00001;

// A location the tap may have meant, as the main thread saw it at the answer.
struct CORVELLA_HIDDEN TapCandidate {
  std::shared_ptr<HXLocation> location;
  // Its polygon, else its multipolygon; immutable, so it is tested off the main thread.
  std::shared_ptr<HXGeometryQueryProtocol> area;
  // Taken from `location->area()` and used only as the last tie-break in `scoreTap`; whether a
  // location is big enough to be a candidate is decided earlier, from its coordinate bounds.
  double effectiveArea = 0;
};

// Without a type the event carries no properties. That is how a tap that hit no location is
// recorded, and one on a marker that the application handled itself.
CORVELLA_HIDDEN void recordTap(std::optional<std::string> locationType) {
  if (!locationType) {
    HXLogger::eventWithName(HXLogEventName::MapClicked, HXLogDomain::Map);
    return;
  }
  HXLogger::eventWithName(HXLogEventName::MapClicked, HXLogDomain::Map,
                          nlohmann::json{{"location_type", std::move(*locationType)}});
}

CORVELLA_HIDDEN std::string typeOf(const HXLocation& location) { return location.type().value_or("unknown"); }

// The tapped locations, best first: those the tap lies in, then the nearest, then the
// smallest. Tests the tap against each candidate's area (on a background queue).
CORVELLA_HIDDEN Locations scoreTap(const std::vector<TapCandidate>& candidates, const LocationCoordinate& tap,
                                   double maxDistance) {
  struct Hit {
    std::shared_ptr<HXLocation> location;
    bool contained = false;
    double distance = 0;
    double area = 0;
  };
  std::vector<Hit> hits;
  for (const auto& candidate : candidates) {
    // Each candidate gets a fresh record that `containsCoordinate` fills in. Its return value is
    // ignored, because both the containment and the distance are read from the record. A candidate
    // without an area is judged by the record's initial values.
    HXGeometryContainmentMetadata record(candidate.location);
    if (candidate.area) candidate.area->containsCoordinate(tap, false, &record);
    if (record.distance() < maxDistance)
      hits.push_back({candidate.location, record.isContained(), record.distance(), candidate.effectiveArea});
  }
  // Hits at (contained, distance 0, area 900), (contained, distance 0, area 300) and (outside,
  // distance 2, area 50) sort as 300, 900, 50: the small outside area cannot beat a containing
  // one. The sort is stable, so full ties keep the order of the dataset.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.contained != b.contained) return a.contained;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.area < b.area;
  });
  Locations tapped;
  for (auto& hit : hits) tapped.push_back(std::move(hit.location));
  return tapped;
}

template <class T>
CORVELLA_HIDDEN std::shared_ptr<T> userDataAs(const platform::Overlay& overlay) {
  // The copy has to outlive `value`, which points into it. The pointer form of `any_cast` gives
  // null instead of throwing when the data is of another type, and it matches only the exact type:
  // data stored as a pointer to a base or derived class of `T` is not found.
  const std::any data = overlay.userData();
  const auto* value = std::any_cast<std::shared_ptr<T>>(&data);
  return value ? *value : nullptr;
}

}  // namespace

HXGMSMapViewDelegate::TapBoxHalfSize HXGMSMapViewDelegate::tapBoxHalfSize(
    const platform::VisibleRegion& region, const platform::Size& viewSize, const LocationCoordinate& tap) {
  const double latSpan = region.farLeft.latitude - region.nearLeft.latitude;
  // Without a latitude span the tap cannot be placed between the near and far edges.
  if (!(viewSize.width > 0 && viewSize.height > 0) || !std::isfinite(latSpan) || latSpan == 0)
    return {kSmallestTapBoxHalfSize, kSmallestTapBoxHalfSize};
  // How far up the view the tap lies, by latitude: 0 at the near edge, 1 at the far edge.
  const double t = (tap.latitude - region.nearLeft.latitude) / latSpan;
  const double nearSpan = region.nearRight.longitude - region.nearLeft.longitude;
  const double farSpan = region.farRight.longitude - region.farLeft.longitude;
  // On a tilted map the far edge spans more longitude than the near one, so the span is
  // interpolated at the tap. With a near span of 0.010, a far span of 0.020 and t = 0.5 it is
  // 0.015; on a view 440 points wide the half width is then 44 / 440 * 0.015 * 0.5 = 0.00075
  // degrees.
  const double lngSpan = nearSpan + (farSpan - nearSpan) * t;
  const auto atLeastSmallest = [](double halfSize) { return std::max(halfSize, kSmallestTapBoxHalfSize); };
  return {atLeastSmallest(kTapBoxPoints / viewSize.height * latSpan * 0.5),
          atLeastSmallest(kTapBoxPoints / viewSize.width * lngSpan * 0.5)};
}

// The old selection is cleared before the application hears of the tap; the new one is set only
// once the provider has answered and the hits are scored. The strong reference taken here keeps
// the control alive through the application's callback.
void HXGMSMapViewDelegate::didTapAtCoordinate(MapView& map, const LocationCoordinate& coordinate) {
  const auto control = mapControl_.lock();
  if (control) control->setSelectedLocation(nullptr);
  forward(Operation::DidTapAtCoordinate,
          [&](MapViewDelegate& application) { application.didTapAtCoordinate(map, coordinate); });
  if (!control) return;

  TapBoxHalfSize half{kSmallestTapBoxHalfSize, kSmallestTapBoxHalfSize};
  const auto view = control->map();
  if (view) half = tapBoxHalfSize(view->projection().visibleRegion(), view->bounds().size, coordinate);
  const double north = coordinate.latitude + half.latitude;
  const double south = coordinate.latitude - half.latitude;
  const double east = coordinate.longitude + half.longitude;
  const double west = coordinate.longitude - half.longitude;
  auto query = std::make_shared<HXLocationQuery>();
  // A control without a current floor searches floor 0.
  query->setFloor(control->currentFloor().value_or(0));
  auto extend = std::make_shared<HXMapExtend>();
  extend->setNorth(north);
  extend->setSouth(south);
  extend->setEast(east);
  extend->setWest(west);
  query->setMapExtend(std::move(extend));
  // Nearer than the box's smaller side, and at least 0.4 of its area, or left to the markers.
  const double maxDistance = std::min(platform::geometryDistance({south, east}, {north, east}),
                                      platform::geometryDistance({south, west}, {south, east}));
  const double minArea = 0.4 * hx_area(platform::MapCoordinateBounds({south, east}, {north, west}));
  // The zoom is read at the tap and carried along, so a camera that moves before the answer does
  // not change which locations count as shown.
  const double zoom = (view ? view->camera() : map.camera()).zoom;

  // Without a provider the tap ends here, with the selection cleared and no usage event.
  const auto provider = control->locationsProvider();
  if (!provider) return;
  // Held weakly so that a pending request does not keep the control alive; each later step on the
  // main thread locks it again and stops when it is gone.
  std::weak_ptr<HXMapControl> weakControl = control;
  auto answered = [weakControl, coordinate, zoom, maxDistance, minArea](
                      std::shared_ptr<HXLocationDataset> dataset, std::optional<HXError>) {
    // On the main thread: display rules are resolved here, where they are changed, and the
    // background queue gets only what it needs to test.
    const auto control = weakControl.lock();
    if (!control) return;
    const auto markers = control->markerMngr();
    std::vector<TapCandidate> candidates;
    // A failed request is treated like an empty answer: the candidates stay empty, yet the tap
    // still runs to its end, is recorded without a type and reaches `finishTapAtCoordinate` with
    // no locations.
    if (dataset && dataset->list() && markers) {
      for (const auto& location : *dataset->list()) {
        if (!location || !markers->shouldLocationShowAtZoomLevel(location, zoom)) continue;
        // Points and locations much smaller than the tap box are left to their markers.
        const auto bounds = location->getCoordinateBounds();
        // If the box measures 200, `minArea` is 80: a location whose bounds measure 60 is skipped,
        // one with 90 is tested. Missing bounds count as 0.
        if (minArea > (bounds ? hx_area(*bounds) : 0)) continue;
        std::shared_ptr<HXGeometryQueryProtocol> area = location->hx_polygon();
        if (!area) area = location->hx_multiPolygon();
        candidates.push_back({location, std::move(area), location->area()});
      }
    }
    platform::DispatchQueue::global(platform::Qos::UserInitiated)
        .async([weakControl, coordinate, maxDistance, candidates = std::move(candidates)] {
          auto tapped = scoreTap(candidates, coordinate, maxDistance);
          // Recorded before the map control's delegate is asked, so a tap it takes over is counted
          // too. Only the best hit gives the type.
          recordTap(tapped.empty() ? std::nullopt : std::optional(typeOf(*tapped.front())));
          platform::DispatchQueue::main().async([weakControl, coordinate, tapped = std::move(tapped)] {
            if (const auto control = weakControl.lock()) finishTapAtCoordinate(*control, coordinate, tapped);
          });
        });
  };
  // The provider may answer on any thread. An answer on the main thread is handled at once, any
  // other is passed to the main queue. That hop moves `answered` out, so the callback serves a
  // single answer: a further call would find an empty `weakControl` and do nothing.
  provider->getLocationsUsingQuery(
      query, [answered = std::move(answered)](std::shared_ptr<HXLocationDataset> dataset,
                                              std::optional<HXError> error) mutable {
        if (platform::isMainThread()) {
          answered(std::move(dataset), std::move(error));
          return;
        }
        platform::DispatchQueue::main().async(
            [answered = std::move(answered), dataset = std::move(dataset),
             error = std::move(error)]() mutable { answered(std::move(dataset), std::move(error)); });
      });
}

void HXGMSMapViewDelegate::finishTapAtCoordinate(HXMapControl& control, const LocationCoordinate& coordinate,
                                                 const Locations& tapped) {
  // The delegate hears of the tap even when `tapped` is empty. Returning false takes the tap over,
  // leaving selection and camera alone; true lets the control go on.
  const auto delegate = control.delegate();
  if (delegate && delegate->implements(HXMapControlDelegate::Operation::DidTapAtCoordinateWithLocations) &&
      !delegate->didTapAtCoordinate(coordinate, tapped))
    return;
  control.setSelectedLocation(tapped.empty() ? nullptr : tapped.front());
  // Reads the selection back instead of using `tapped.front()`, so the camera follows what the
  // control really holds.
  if (const auto selected = control.selectedLocation()) control.showAreaOfLocation(selected);
}

bool HXGMSMapViewDelegate::didTapMarker(MapView& map, const std::shared_ptr<Marker>& marker) {
  const auto control = mapControl_.lock();
  // With no control or no marker the application alone decides; false when it does not implement
  // the callback.
  if (!control || !marker) {
    const auto application = forwardee(Operation::DidTapMarker);
    return application && application->didTapMarker(map, marker);
  }
  const auto& venueMarkers = control->venueMarkers();
  // Venue markers are matched by identity and handled first, so neither the notification nor the
  // application's delegate hears of them. One without venue data clears the control's venue.
  if (std::find(venueMarkers.begin(), venueMarkers.end(), marker) != venueMarkers.end()) {
    const auto venue = userDataAs<HXVenue>(*marker);
    control->setVenue(venue ? std::optional(venue->venueKey()) : std::nullopt);
    recordTap("venue");
    return true;
  }
  const auto cluster = userDataAs<HXLocationCluster>(*marker);
  // A cluster is left out because `didTapClusterMarker` moves the camera itself, after the
  // delegate had its say.
  if (!cluster && !platform::Application::shared().info().screenReaderRunning)
    map.animateToLocation(marker->position());
  platform::NotificationCenter::defaultCenter().post(kCRMarkerTappedNotification, marker);

  // An application that returns true ends the handling here: the control changes no selection and
  // its own delegate is not called.
  if (const auto application = forwardee(Operation::DidTapMarker);
      application && application->didTapMarker(map, marker)) {
    HXLogger::eventWithName(HXLogEventName::MapClicked, HXLogDomain::Map);
    return true;
  }
  if (const auto location = control->getLocation(marker)) {
    recordTap(typeOf(*location));
    control->setSelectedLocation(location);
    const auto delegate = control->delegate();
    // Unlike in `finishTapAtCoordinate`, the answer is ignored: the location is already selected.
    // The coordinate passed is the marker's position, not the touched point.
    if (delegate && delegate->implements(HXMapControlDelegate::Operation::DidTapAtCoordinateWithLocations))
      delegate->didTapAtCoordinate(marker->position(), {location});
    return true;
  }
  if (!cluster) return false;
  return didTapClusterMarker(map, *control, marker, cluster->locations());
}

bool HXGMSMapViewDelegate::didTapClusterMarker(MapView& map, HXMapControl& control,
                                               const std::shared_ptr<Marker>& marker,
                                               const Locations& cluster) {
  recordTap("cluster");
  control.setSelectedLocation(nullptr);
  // At zoom 18 of a maximum 21 this is true and the camera goes on to fit the cluster's locations;
  // at 21 it is false, so the camera only centres on the marker and the tap is reported as not
  // handled.
  const bool moreZoomPossible = map.maxZoom() > map.camera().zoom;
  const auto delegate = control.delegate();
  // Returning false takes the tap over: the camera stays, but the selection has already been
  // cleared.
  if (delegate && delegate->implements(HXMapControlDelegate::Operation::DidTapMarkerForLocationCluster) &&
      !delegate->didTapMarker(marker, cluster, moreZoomPossible))
    return true;
  map.animateToLocation(marker->position());
  if (!moreZoomPossible) return false;
  showAreaOfLocations(cluster);
  return true;
}

void HXGMSMapViewDelegate::didTapOverlay(MapView& map, const std::shared_ptr<platform::Overlay>& overlay) {
  forward(Operation::DidTapOverlay,
          [&](MapViewDelegate& application) { application.didTapOverlay(map, overlay); });
  const auto control = mapControl_.lock();
  if (!control || !overlay) return;
  // An overlay that carries no location leaves the selection as it is.
  if (const auto location = userDataAs<HXLocation>(*overlay)) control->setSelectedLocation(location);
}

}  // namespace corvella
