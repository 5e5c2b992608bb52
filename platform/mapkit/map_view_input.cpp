// The drivers of the map view: taps, long presses, gestures, info windows, drags.
#include <algorithm>

#include "platform/mapkit/map_view.h"

namespace corvella::platform {

namespace {
// Topmost first: the highest z-index, then the last attached.
std::vector<std::shared_ptr<Overlay>> topmostFirst(std::vector<std::shared_ptr<Overlay>> overlays) {
  // Reversing first lets the stable sort keep later overlays ahead among equals: A, B, C attached
  // with z-indexes 1, 0, 1 become C, B, A and then C, A, B. The list is taken by value, so the
  // map's own order is untouched.
  std::reverse(overlays.begin(), overlays.end());
  std::stable_sort(overlays.begin(), overlays.end(),
                   [](const auto& a, const auto& b) { return a->zIndex() > b->zIndex(); });
  return overlays;
}
}  // namespace

std::shared_ptr<Marker> MapView::markerAt(const MapPoint& point, const MapProjection& projection) const {
  for (const auto& overlay : topmostFirst(overlays_)) {
    auto marker = std::dynamic_pointer_cast<Marker>(overlay);
    // Markers are tested by view point alone, so the coordinate is left empty. One that is not
    // tappable is passed over, and the tap can reach what lies beneath it.
    if (marker && overlay->isTappable() && overlay->isHitBy(point, {}, projection)) return marker;
  }
  return nullptr;
}

std::shared_ptr<Overlay> MapView::overlayAt(const MapPoint& point, const LocationCoordinate& coordinate,
                                            const MapProjection& projection) const {
  for (const auto& overlay : topmostFirst(overlays_)) {
    // Markers have their own lookup and their own delegate call, so they are not reported as plain
    // overlays.
    if (std::dynamic_pointer_cast<Marker>(overlay)) continue;
    if (overlay->isTappable() && overlay->isHitBy(point, coordinate, projection)) return overlay;
  }
  return nullptr;
}

void MapView::tapAtPoint(const MapPoint& point) {
  const MapProjection projection = this->projection();
  if (!projection.hasSize()) return;
  if (const auto marker = markerAt(point, projection)) {
    bool handled = false;
    tellDelegate(Operation::DidTapMarker,
                 [&](MapViewDelegate& d) { handled = d.didTapMarker(*this, marker); });
    // Also reached when there is no delegate or it does not implement the operation, as `handled`
    // then stays false.
    if (!handled) setSelectedMarker(marker);
    return;
  }
  const LocationCoordinate coordinate = projection.coordinateForPoint(point);
  // Looked up before the selection is cleared: closing the window calls the delegate, which may
  // move the camera or change the overlays, and the tap should still count for what it hit.
  const auto overlay = overlayAt(point, coordinate, projection);
  setSelectedMarker(nullptr);
  if (overlay) {
    tellDelegate(Operation::DidTapOverlay, [&](MapViewDelegate& d) { d.didTapOverlay(*this, overlay); });
  } else {
    tellDelegate(Operation::DidTapAtCoordinate,
                 [&](MapViewDelegate& d) { d.didTapAtCoordinate(*this, coordinate); });
  }
}

void MapView::longPressAtPoint(const MapPoint& point) {
  const MapProjection projection = this->projection();
  if (!projection.hasSize()) return;
  const LocationCoordinate coordinate = projection.coordinateForPoint(point);
  // Markers and overlays are not looked for, and the selection stays as it is.
  tellDelegate(Operation::DidLongPressAtCoordinate,
               [&](MapViewDelegate& d) { d.didLongPressAtCoordinate(*this, coordinate); });
}

// With no duration the camera is in place on return and any animated move is cancelled; the
// delegate hears of it later, from the main queue.
void MapView::performCameraGesture(const CameraPosition& camera) { moveTo(camera, true, Duration::zero()); }

bool MapView::tapInfoWindow() {
  // The copy keeps the marker alive and the same throughout the call, even if the delegate changes
  // the selection.
  const auto marker = selectedMarker_;
  if (!marker || !infoWindowOpen_) return false;
  tellDelegate(Operation::DidTapInfoWindowOfMarker,
               [&](MapViewDelegate& d) { d.didTapInfoWindowOfMarker(*this, marker); });
  return true;
}

bool MapView::longPressInfoWindow() {
  const auto marker = selectedMarker_;
  if (!marker || !infoWindowOpen_) return false;
  tellDelegate(Operation::DidLongPressInfoWindowOfMarker,
               [&](MapViewDelegate& d) { d.didLongPressInfoWindowOfMarker(*this, marker); });
  return true;
}

bool MapView::closeInfoWindow() {
  // A marker selected without a window stays selected. Otherwise clearing the selection is what
  // closes the window and tells the delegate.
  if (!selectedMarker_ || !infoWindowOpen_) return false;
  setSelectedMarker(nullptr);
  return true;
}

bool MapView::dragMarker(const std::shared_ptr<Marker>& marker, const std::vector<MapPoint>& points) {
  // Taken once for the whole drag, so every point is converted under the same camera even if the
  // delegate moves it between steps. With no points the delegate still hears the begin and the
  // end, and the marker stays put.
  const MapProjection projection = this->projection();
  if (!marker || marker->map().get() != this || !marker->isDraggable() || !projection.hasSize()) return false;
  tellDelegate(Operation::DidBeginDraggingMarker,
               [&](MapViewDelegate& d) { d.didBeginDraggingMarker(*this, marker); });
  for (const auto& point : points) {
    // Set before the delegate is told, so it can read the new position from the marker.
    marker->setPosition(projection.coordinateForPoint(point));
    tellDelegate(Operation::DidDragMarker, [&](MapViewDelegate& d) { d.didDragMarker(*this, marker); });
  }
  tellDelegate(Operation::DidEndDraggingMarker,
               [&](MapViewDelegate& d) { d.didEndDraggingMarker(*this, marker); });
  return true;
}

void MapView::tapPointOfInterest(const std::string& placeId, const std::string& name,
                                 const LocationCoordinate& location) {
  tellDelegate(Operation::DidTapPointOfInterest,
               [&](MapViewDelegate& d) { d.didTapPointOfInterest(*this, placeId, name, location); });
}

bool MapView::tapMyLocationButton() {
  // Capturing this local by reference works because tellDelegate() makes the call before it
  // returns.
  bool handled = false;
  tellDelegate(Operation::DidTapMyLocationButton,
               [&](MapViewDelegate& d) { handled = d.didTapMyLocationButton(*this); });
  return handled;
}

void MapView::tapMyLocation(const LocationCoordinate& location) {
  tellDelegate(Operation::DidTapMyLocation, [&](MapViewDelegate& d) { d.didTapMyLocation(*this, location); });
}

void MapView::reportSnapshotReady() {
  tellDelegate(Operation::SnapshotReady, [&](MapViewDelegate& d) { d.snapshotReady(*this); });
}

}  // namespace corvella::platform
