#include "map/control/HXGMSMapViewDelegate.h"

#include <chrono>

#include "map/control/HXMapControl.h"
#include "platform/dispatch/delayed_call.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/mapkit/map_view.h"

namespace corvella {

using platform::MapView;
using platform::MapViewDelegate;
using platform::Marker;

namespace {

// The first view update waits for the map to settle after it appeared.
constexpr std::chrono::milliseconds kFirstIdleDelay{330};

}  // namespace

std::shared_ptr<HXGMSMapViewDelegate> HXGMSMapViewDelegate::initWithMapControl(
    const std::shared_ptr<HXMapControl>& control) {
  return std::shared_ptr<HXGMSMapViewDelegate>(new HXGMSMapViewDelegate(control));
}

std::shared_ptr<platform::MapViewDelegate> HXGMSMapViewDelegate::forwardee(Operation operation) const {
  const auto control = mapControl_.lock();
  auto application = control ? control->GMSMapViewDelegate() : nullptr;
  return application && application->implements(operation) ? application : nullptr;
}

bool HXGMSMapViewDelegate::implements(Operation operation) const {
  switch (operation) {
    case Operation::WillMove:
    case Operation::DidChangeCameraPosition:
    case Operation::IdleAtCameraPosition:
      return true;
    default:
      return forwardee(operation) != nullptr;
  }
}

void HXGMSMapViewDelegate::willMove(MapView& map, bool gesture) {
  if (const auto control = mapControl_.lock()) control->setUserGestureInProgress(gesture);
  if (const auto application = forwardee(Operation::WillMove)) application->willMove(map, gesture);
}

void HXGMSMapViewDelegate::didChangeCameraPosition(MapView& map, const platform::CameraPosition& camera) {
  if (const auto application = forwardee(Operation::DidChangeCameraPosition))
    application->didChangeCameraPosition(map, camera);
  if (const auto control = mapControl_.lock()) control->redrawMarkerIcons();
}

void HXGMSMapViewDelegate::refreshViewsAfterIdle(HXMapControl& control) {
  control.updateViewsForMap(control.map(), true);
  control.setUserGestureInProgress(false);
}

// The application hears of the camera at rest through the control's view update.
void HXGMSMapViewDelegate::idleAtCameraPosition(MapView&, const platform::CameraPosition&) {
  const auto control = mapControl_.lock();
  if (!control) return;
  if (didRunFirstMapIdle_) {
    refreshViewsAfterIdle(*control);
    return;
  }
  didRunFirstMapIdle_ = true;
  platform::DelayedCall::schedule(platform::DispatchQueue::main(), kFirstIdleDelay,
                                  [weakSelf = weak_from_this()] {
                                    const auto self = weakSelf.lock();
                                    const auto later = self ? self->mapControl() : nullptr;
                                    if (later) refreshViewsAfterIdle(*later);
                                  });
}

void HXGMSMapViewDelegate::didTapAtCoordinate(MapView& map, const platform::LocationCoordinate& coordinate) {
  forward(Operation::DidTapAtCoordinate,
          [&](MapViewDelegate& application) { application.didTapAtCoordinate(map, coordinate); });
}

void HXGMSMapViewDelegate::didLongPressAtCoordinate(MapView& map,
                                                    const platform::LocationCoordinate& coordinate) {
  forward(Operation::DidLongPressAtCoordinate,
          [&](MapViewDelegate& application) { application.didLongPressAtCoordinate(map, coordinate); });
}

bool HXGMSMapViewDelegate::didTapMarker(MapView& map, const std::shared_ptr<Marker>& marker) {
  const auto application = forwardee(Operation::DidTapMarker);
  return application && application->didTapMarker(map, marker);
}

void HXGMSMapViewDelegate::didTapOverlay(MapView& map, const std::shared_ptr<platform::Overlay>& overlay) {
  forward(Operation::DidTapOverlay,
          [&](MapViewDelegate& application) { application.didTapOverlay(map, overlay); });
}

std::shared_ptr<platform::View> HXGMSMapViewDelegate::markerInfoWindow(
    MapView& map, const std::shared_ptr<Marker>& marker) {
  const auto application = forwardee(Operation::MarkerInfoWindow);
  return application ? application->markerInfoWindow(map, marker) : nullptr;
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

void HXGMSMapViewDelegate::didFinishTileRendering(MapView& map) {
  forward(Operation::DidFinishTileRendering,
          [&](MapViewDelegate& application) { application.didFinishTileRendering(map); });
}

}  // namespace corvella
