/*
 * Declares the recording delegate that the map view tests install, with the helper that names an
 * overlay in its lines. A test sets the public fields before it drives the map, the map calls the
 * overrides, and the test then reads the lines through take() or looks at the list directly while
 * it waits. The fields that hold answers and the set of implemented operations keep their values
 * across take(), which empties the event list alone.
 */
#pragma once
// Helpers for the map view tests: a delegate that writes down what it hears.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/mapkit/map_marker.h"
#include "platform/mapkit/map_view.h"
#include "platform/mapkit/map_view_delegate.h"

namespace corvella::testing {

// Records every delegate call as a line of text, e.g. "idle 55.000000,12.000000 z18".
class RecordingDelegate : public platform::MapViewDelegate {
 public:
  // Only implements() reads this set. The callbacks themselves don't check it, so a call made for
  // an operation that was removed is still recorded and shows up in the test.
  std::set<Operation> implemented;  // all, unless a test narrows it
  // In order of arrival. Tests may poll its size while waiting for a callback, since that leaves
  // the lines in place for take().
  std::vector<std::string> events;
  // What didTapMarker returns; set it before the tap, as the value is read during the call.
  bool tapMarkerAnswer = false;
  bool myLocationButtonAnswer = false;
  // Returned as they are from the two info callbacks. Both start null, so unless a test sets them
  // the delegate supplies no view of its own.
  std::shared_ptr<platform::View> infoWindow;
  std::shared_ptr<platform::View> infoContents;

  RecordingDelegate();
  bool implements(Operation operation) const override { return implemented.contains(operation); }

  void willMove(platform::MapView&, bool gesture) override;
  void didChangeCameraPosition(platform::MapView&, const platform::CameraPosition& camera) override;
  void idleAtCameraPosition(platform::MapView&, const platform::CameraPosition& camera) override;
  void didTapAtCoordinate(platform::MapView&, const platform::LocationCoordinate& c) override;
  void didLongPressAtCoordinate(platform::MapView&, const platform::LocationCoordinate& c) override;
  bool didTapMarker(platform::MapView&, const std::shared_ptr<platform::Marker>& marker) override;
  void didTapOverlay(platform::MapView&, const std::shared_ptr<platform::Overlay>& overlay) override;
  std::shared_ptr<platform::View> markerInfoWindow(platform::MapView&,
                                                   const std::shared_ptr<platform::Marker>& marker) override;
  std::shared_ptr<platform::View> markerInfoContents(
      platform::MapView&, const std::shared_ptr<platform::Marker>& marker) override;
  void didTapInfoWindowOfMarker(platform::MapView&, const std::shared_ptr<platform::Marker>& marker) override;
  void didLongPressInfoWindowOfMarker(platform::MapView&,
                                      const std::shared_ptr<platform::Marker>& marker) override;
  void didCloseInfoWindowOfMarker(platform::MapView&,
                                  const std::shared_ptr<platform::Marker>& marker) override;
  void didBeginDraggingMarker(platform::MapView&, const std::shared_ptr<platform::Marker>& marker) override;
  void didDragMarker(platform::MapView&, const std::shared_ptr<platform::Marker>& marker) override;
  void didEndDraggingMarker(platform::MapView&, const std::shared_ptr<platform::Marker>& marker) override;
  void didTapPointOfInterest(platform::MapView&, const std::string& placeId, const std::string& name,
                             const platform::LocationCoordinate& c) override;
  bool didTapMyLocationButton(platform::MapView&) override;
  void didTapMyLocation(platform::MapView&, const platform::LocationCoordinate& c) override;
  void snapshotReady(platform::MapView&) override;
  void didStartTileRendering(platform::MapView&) override;
  void didFinishTileRendering(platform::MapView&) override;

  // The events recorded since the last call.
  std::vector<std::string> take();
};

// The overlay's title, for event lines and messages.
std::string nameOf(const std::shared_ptr<platform::Overlay>& overlay);

}  // namespace corvella::testing
