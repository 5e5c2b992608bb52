/*
 * Stands between the map view and the application's own map delegate: events come in here, the map
 * control is brought up to date where it needs to be, and the application's delegate is called if
 * it implements the operation. The control is held weakly and looked up at each event, so events
 * that arrive after it is gone do nothing to it. A move sets the control's gesture flag, and the
 * view update after the camera comes to rest clears it. Info windows are also kept in view, by
 * moving the camera when one would stick out of the map.
 */
#include "map/control/HXGMSMapViewDelegate.h"

#include <chrono>
#include <cmath>

#include "map/control/HXMapControl.h"
#include "map/redraw/HXLocationCluster.h"
#include "platform/dispatch/delayed_call.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/text.h"
#include "platform/mapkit/map_view.h"
#include "platform/runtime/application.h"

namespace corvella {

using platform::MapView;
using platform::MapViewDelegate;
using platform::Marker;

namespace {

// The first view update waits for the map to settle after it appeared.
constexpr std::chrono::milliseconds kFirstIdleDelay{330};
// An info window moved into view keeps this far from the map view's sides, and from its
// top inset.
constexpr double kInfoWindowSideMargin = 12;
constexpr double kInfoWindowTopMargin = 4;
// Systems before 11.0 have no safe-area inset: the status and navigation bars take 68 points.
constexpr double kInfoWindowTopWithoutInsets = 68;
// The camera follows the info window once the map view has shown it.
constexpr std::chrono::milliseconds kInfoWindowCameraDelay{50};

}  // namespace

std::shared_ptr<HXGMSMapViewDelegate> HXGMSMapViewDelegate::initWithMapControl(
    const std::shared_ptr<HXMapControl>& control) {
  // The delegate has to be owned by a shared_ptr: the first camera rest takes weak_from_this(),
  // which would be empty otherwise, and the delayed update would then never run.
  return std::shared_ptr<HXGMSMapViewDelegate>(new HXGMSMapViewDelegate(control));
}

// Looks the application's delegate up anew at each call, so one that is set, replaced or removed
// later counts from the next event. Null means that the control is gone, that it has no such
// delegate, or that the delegate does not implement this operation.
std::shared_ptr<platform::MapViewDelegate> HXGMSMapViewDelegate::forwardee(Operation operation) const {
  const auto control = mapControl_.lock();
  auto application = control ? control->GMSMapViewDelegate() : nullptr;
  return application && application->implements(operation) ? application : nullptr;
}

// The listed operations are claimed whether or not the application implements them, as the
// control's upkeep must not depend on that. Any other is claimed only while the application
// implements it, so the map view gets the answer the application itself would give.
bool HXGMSMapViewDelegate::implements(Operation operation) const {
  switch (operation) {
    case Operation::WillMove:
    case Operation::DidChangeCameraPosition:
    case Operation::IdleAtCameraPosition:
    case Operation::DidTapAtCoordinate:
    case Operation::DidTapMarker:
    case Operation::DidTapOverlay:
    case Operation::MarkerInfoWindow:
    case Operation::DidFinishTileRendering:
      return true;
    default:
      return forwardee(operation) != nullptr;
  }
}

void HXGMSMapViewDelegate::willMove(MapView& map, bool gesture) {
  // Set before the application is told, so its handler already finds the control's flag up to
  // date.
  if (const auto control = mapControl_.lock()) control->setUserGestureInProgress(gesture);
  if (const auto application = forwardee(Operation::WillMove)) application->willMove(map, gesture);
}

void HXGMSMapViewDelegate::didChangeCameraPosition(MapView& map, const platform::CameraPosition& camera) {
  if (const auto application = forwardee(Operation::DidChangeCameraPosition))
    application->didChangeCameraPosition(map, camera);
  // Runs at every camera change, not just at rest. The control is looked up after the
  // application's handler has returned, as that handler may have let go of it.
  if (const auto control = mapControl_.lock()) control->redrawMarkerIcons();
}

void HXGMSMapViewDelegate::refreshViewsAfterIdle(HXMapControl& control) {
  control.updateViewsForMap(control.map(), true);
  // Cleared only after the update, which can thus still tell whether the user's gesture led to
  // this rest.
  control.setUserGestureInProgress(false);
}

// The application hears of the camera at rest through the control's view update.
void HXGMSMapViewDelegate::idleAtCameraPosition(MapView&, const platform::CameraPosition&) {
  const auto control = mapControl_.lock();
  if (!control) return;
  // Done at every rest, the first included, without waiting for the delay below.
  control->updateSelectedLocationOnMap(control->selectedLocation());
  if (didRunFirstMapIdle_) {
    refreshViewsAfterIdle(*control);
    return;
  }
  // Set before the wait, so the delayed update is scheduled once. With rests at 0 and 200 ms, the
  // second updates the views at once and the delayed update still runs at about 330 ms.
  didRunFirstMapIdle_ = true;
  platform::DelayedCall::schedule(platform::DispatchQueue::main(), kFirstIdleDelay,
                                  [weakSelf = weak_from_this()] {
                                    // The wait keeps neither the delegate nor the control alive;
                                    // if either is gone by then, nothing is updated.
                                    const auto self = weakSelf.lock();
                                    const auto later = self ? self->mapControl() : nullptr;
                                    if (later) refreshViewsAfterIdle(*later);
                                  });
}

void HXGMSMapViewDelegate::didLongPressAtCoordinate(MapView& map,
                                                    const platform::LocationCoordinate& coordinate) {
  forward(Operation::DidLongPressAtCoordinate,
          [&](MapViewDelegate& application) { application.didLongPressAtCoordinate(map, coordinate); });
}

std::shared_ptr<platform::View> HXGMSMapViewDelegate::markerInfoWindow(
    MapView& map, const std::shared_ptr<Marker>& marker) {
  std::shared_ptr<platform::View> view;
  if (const auto application = forwardee(Operation::MarkerInfoWindow)) {
    view = application->markerInfoWindow(map, marker);
    const auto control = mapControl_.lock();
    const auto delegate = control ? control->delegate() : nullptr;
    if (!view && marker && delegate &&
        delegate->implements(HXMapControlDelegate::Operation::InfoWindowForLocationCluster)) {
      // Kept in a local because the any_cast below gives a pointer into it. That form of the cast
      // gives null, and does not throw, when the marker carries some other type.
      const std::any data = marker->userData();
      if (const auto* cluster = std::any_cast<std::shared_ptr<HXLocationCluster>>(&data); cluster && *cluster)
        view = delegate->infoWindowForLocationCluster((*cluster)->locations());
    }
  }
  // Called for a null view too, which it ignores. shared_from_this() needs a map view that is
  // owned by a shared_ptr.
  insureVisibleInfoWindow(view, marker, std::static_pointer_cast<MapView>(map.shared_from_this()));
  return view;
}

// Works out, in the map view's points, where the window will appear, and how far it must shift to
// be seen whole. The shift is made by moving the camera, never the window itself.
void HXGMSMapViewDelegate::insureVisibleInfoWindow(const std::shared_ptr<platform::View>& view,
                                                   const std::shared_ptr<Marker>& marker,
                                                   const std::shared_ptr<MapView>& map) {
  if (!view || !marker || !map) return;
  const auto projection = map->projection();
  const auto anchor = projection.pointForCoordinate(marker->position());
  platform::Rect frame = view->bounds();
  frame.origin.x += anchor.x;
  frame.origin.y += anchor.y;
  // Compared as numbers because as plain text "9.3" would sort after "11.0".
  const double top =
      platform::compareNumerically(platform::Application::shared().info().osVersionForChecks, "11.0") < 0
          ? kInfoWindowTopWithoutInsets
          : map->safeAreaInsets().top;
  // Centred above the marker's icon.
  frame.origin.x -= frame.size.width * 0.5;
  // The origin is now the window's top left corner. With the marker at (200, 100), an icon 40 high
  // and a window of 160 by 80, it is (120, -20).
  frame.origin.y -= marker->iconSize().height + frame.size.height;
  const double mapRight = map->bounds().size.width;
  // Positive moves the window right, negative left. On a map 400 wide, a window from 300 to 460
  // gets -72 and ends at 388. One that sticks out on both sides is lined up by its left edge.
  double dx = 0;
  if (frame.origin.x < 0)
    dx = kInfoWindowSideMargin - frame.origin.x;
  else if (frame.origin.x + frame.size.width > mapRight)
    dx = (mapRight - (frame.origin.x + frame.size.width)) - kInfoWindowSideMargin;
  // The margin is added only once the window crosses the inset: with a top of 44, a window at 46
  // stays, while one at -20 moves down 68, to 48.
  const double dy = frame.origin.y < top ? top + kInfoWindowTopMargin - frame.origin.y : 0;
  // Shifts of a tenth of a point or less are not worth a camera move.
  if (std::abs(dx) <= 0.1 && std::abs(dy) <= 0.1) return;
  const auto centre = projection.pointForCoordinate(map->camera().target);
  // The content moves against the camera, hence the minus signs: to bring the window 17 points to
  // the right, the camera's target goes 17 points to the left.
  const auto target = projection.coordinateForPoint({centre.x - dx, centre.y - dy});
  // The target is fixed now, from the present projection; only the animation waits, and it is
  // dropped if the map view is gone by then.
  platform::DispatchQueue::main().after(kInfoWindowCameraDelay,
                                        [weakMap = std::weak_ptr<MapView>(map), target] {
                                          if (const auto later = weakMap.lock())
                                            later->animateToLocation(target);
                                        });
}

void HXGMSMapViewDelegate::showAreaOfLocations(const std::vector<std::shared_ptr<HXLocation>>& locations) {
  const auto control = mapControl_.lock();
  if (!control) return;
  platform::MapCoordinateBounds bounds;
  // A location's own bounds are preferred, and its geometry's point is used only when it has none.
  // Null locations and those with neither add nothing.
  for (const auto& location : locations) {
    if (!location) continue;
    if (const auto own = location->getCoordinateBounds()) {
      bounds = bounds.including(*own);
    } else if (const auto point = location->geometry()) {
      bounds = bounds.including(point->getCoordinate());
    }
  }
  // Still invalid when no location added anything, an empty list included; the camera then stays
  // where it is.
  if (!bounds.isValid()) return;
  const auto northEast = bounds.northEast();
  const auto southWest = bounds.southWest();
  const platform::LocationCoordinate centre{
      southWest.latitude + (northEast.latitude - southWest.latitude) * 0.5,
      southWest.longitude + (northEast.longitude - southWest.longitude) * 0.5};
  control->showAreaOfCoordinateBounds(bounds, centre, true);
}

std::shared_ptr<platform::View> HXGMSMapViewDelegate::markerInfoContents(
    MapView& map, const std::shared_ptr<Marker>& marker) {
  const auto application = forwardee(Operation::MarkerInfoContents);
  return application ? application->markerInfoContents(map, marker) : nullptr;
}

void HXGMSMapViewDelegate::didTapInfoWindowOfMarker(MapView& map, const std::shared_ptr<Marker>& marker) {
  forward(Operation::DidTapInfoWindowOfMarker,
          [&](MapViewDelegate& application) { application.didTapInfoWindowOfMarker(map, marker); });
}

void HXGMSMapViewDelegate::didLongPressInfoWindowOfMarker(MapView& map,
                                                          const std::shared_ptr<Marker>& marker) {
  forward(Operation::DidLongPressInfoWindowOfMarker,
          [&](MapViewDelegate& application) { application.didLongPressInfoWindowOfMarker(map, marker); });
}

void HXGMSMapViewDelegate::didCloseInfoWindowOfMarker(MapView& map, const std::shared_ptr<Marker>& marker) {
  forward(Operation::DidCloseInfoWindowOfMarker,
          [&](MapViewDelegate& application) { application.didCloseInfoWindowOfMarker(map, marker); });
}

void HXGMSMapViewDelegate::didBeginDraggingMarker(MapView& map, const std::shared_ptr<Marker>& marker) {
  forward(Operation::DidBeginDraggingMarker,
          [&](MapViewDelegate& application) { application.didBeginDraggingMarker(map, marker); });
}

void HXGMSMapViewDelegate::didDragMarker(MapView& map, const std::shared_ptr<Marker>& marker) {
  forward(Operation::DidDragMarker,
          [&](MapViewDelegate& application) { application.didDragMarker(map, marker); });
}

void HXGMSMapViewDelegate::didEndDraggingMarker(MapView& map, const std::shared_ptr<Marker>& marker) {
  forward(Operation::DidEndDraggingMarker,
          [&](MapViewDelegate& application) { application.didEndDraggingMarker(map, marker); });
}

void HXGMSMapViewDelegate::didTapPointOfInterest(MapView& map, const std::string& placeId,
                                                 const std::string& name,
                                                 const platform::LocationCoordinate& location) {
  forward(Operation::DidTapPointOfInterest, [&](MapViewDelegate& application) {
    application.didTapPointOfInterest(map, placeId, name, location);
  });
}

bool HXGMSMapViewDelegate::didTapMyLocationButton(MapView& map) {
  const auto application = forwardee(Operation::DidTapMyLocationButton);
  // False both when the application does not take this event and when its handler returns false.
  return application && application->didTapMyLocationButton(map);
}

void HXGMSMapViewDelegate::didTapMyLocation(MapView& map, const platform::LocationCoordinate& location) {
  forward(Operation::DidTapMyLocation,
          [&](MapViewDelegate& application) { application.didTapMyLocation(map, location); });
}

void HXGMSMapViewDelegate::snapshotReady(MapView& map) {
  forward(Operation::SnapshotReady, [&](MapViewDelegate& application) { application.snapshotReady(map); });
}

void HXGMSMapViewDelegate::didStartTileRendering(MapView& map) {
  forward(Operation::DidStartTileRendering,
          [&](MapViewDelegate& application) { application.didStartTileRendering(map); });
}

// Tiles drawn while the control had no floor tile layer (it was dropped, or the venues came
// after the first camera rest): the layer of the current venue and floor is put back.
void HXGMSMapViewDelegate::didFinishTileRendering(MapView& map) {
  if (const auto control = mapControl_.lock()) {
    const auto venues = control->venueCollection();
    // Without the check for an empty set of layers, every finished rendering would ask for another
    // reload. With no venues there is nothing to load a layer for yet.
    if (control->floorTileLayers_.empty() && venues && !venues->venues().empty()) control->reloadTilelayer();
  }
  forward(Operation::DidFinishTileRendering,
          [&](MapViewDelegate& application) { application.didFinishTileRendering(map); });
}

}  // namespace corvella
