#pragma once
// What a map view tells its delegate. Every operation is optional: the map view calls
// only those the delegate says it implements, always on the main thread. An operation
// that answers and is not called leaves the map view's own behaviour in place.
#include <memory>
#include <string>

#include "platform/foundation/export.h"
#include "platform/mapkit/camera_position.h"
#include "platform/mapkit/location_coordinate.h"

namespace corvella::platform {

class MapView;
class Marker;
class Overlay;
class View;

class CORVELLA_EXPORT MapViewDelegate {
 public:
  enum class Operation {
    WillMove,
    DidChangeCameraPosition,
    IdleAtCameraPosition,
    DidTapAtCoordinate,
    DidLongPressAtCoordinate,
    DidTapMarker,
    DidTapOverlay,
    MarkerInfoWindow,
    MarkerInfoContents,
    DidTapInfoWindowOfMarker,
    DidLongPressInfoWindowOfMarker,
    DidCloseInfoWindowOfMarker,
    DidBeginDraggingMarker,
    DidDragMarker,
    DidEndDraggingMarker,
    DidTapPointOfInterest,
    DidTapMyLocationButton,
    DidTapMyLocation,
    SnapshotReady,
    DidStartTileRendering,
    DidFinishTileRendering,
  };

  virtual ~MapViewDelegate() = default;

  // Whether this delegate implements `operation`.
  virtual bool implements(Operation operation) const = 0;

  // The camera is about to move; `gesture` tells a move by the user from one by code.
  virtual void willMove(MapView&, bool /*gesture*/) {}
  virtual void didChangeCameraPosition(MapView&, const CameraPosition&) {}
  // The camera came to rest.
  virtual void idleAtCameraPosition(MapView&, const CameraPosition&) {}
  // A tap or long press on the map, away from markers and tappable overlays.
  virtual void didTapAtCoordinate(MapView&, const LocationCoordinate&) {}
  virtual void didLongPressAtCoordinate(MapView&, const LocationCoordinate&) {}
  // YES when the delegate handled the tap; otherwise the map view selects the marker.
  virtual bool didTapMarker(MapView&, const std::shared_ptr<Marker>&) { return false; }
  virtual void didTapOverlay(MapView&, const std::shared_ptr<Overlay>&) {}
  // The whole info window of a marker that became selected, or none for the next choice:
  // the contents to put in the map view's own window, or none for the marker's title.
  virtual std::shared_ptr<View> markerInfoWindow(MapView&, const std::shared_ptr<Marker>&) { return nullptr; }
  virtual std::shared_ptr<View> markerInfoContents(MapView&, const std::shared_ptr<Marker>&) {
    return nullptr;
  }
  virtual void didTapInfoWindowOfMarker(MapView&, const std::shared_ptr<Marker>&) {}
  virtual void didLongPressInfoWindowOfMarker(MapView&, const std::shared_ptr<Marker>&) {}
  virtual void didCloseInfoWindowOfMarker(MapView&, const std::shared_ptr<Marker>&) {}
  virtual void didBeginDraggingMarker(MapView&, const std::shared_ptr<Marker>&) {}
  virtual void didDragMarker(MapView&, const std::shared_ptr<Marker>&) {}
  virtual void didEndDraggingMarker(MapView&, const std::shared_ptr<Marker>&) {}
  // A tap on a point of interest of the base map.
  virtual void didTapPointOfInterest(MapView&, const std::string& /*placeId*/, const std::string& /*name*/,
                                     const LocationCoordinate&) {}
  // YES when the delegate handled the tap.
  virtual bool didTapMyLocationButton(MapView&) { return false; }
  // A tap on the dot that shows the user's location.
  virtual void didTapMyLocation(MapView&, const LocationCoordinate&) {}
  // A picture of the map was drawn complete.
  virtual void snapshotReady(MapView&) {}
  virtual void didStartTileRendering(MapView&) {}
  virtual void didFinishTileRendering(MapView&) {}
};

}  // namespace corvella::platform
