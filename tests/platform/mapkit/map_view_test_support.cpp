/*
 * Turns map view callbacks into lines of text, so that a test can compare a whole sequence of
 * calls with a list of strings. Each callback appends one line to the shared event list, built
 * with the formatting helpers at the top, and take() hands that list over and starts a new one.
 * The callbacks that must return something record the call first, then return the value the test
 * has put in the matching field.
 */
#include "tests/platform/mapkit/map_view_test_support.h"

#include <cstdio>

namespace corvella::testing {

using namespace platform;

namespace {
// Six decimals whatever the value, so 55 and 12 give "55.000000,12.000000"; expected strings in
// tests must carry the trailing zeros.
std::string coordinateText(const LocationCoordinate& c) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f,%.6f", c.latitude, c.longitude);
  return text;
}

// %g drops trailing zeros, so zoom 18 reads " z18" and 18.5 reads " z18.5". Only target and zoom
// appear: two cameras that differ in another way give the same line.
std::string cameraText(const CameraPosition& camera) {
  char zoom[32];
  std::snprintf(zoom, sizeof zoom, " z%g", camera.zoom);
  return coordinateText(camera.target) + zoom;
}
}  // namespace

// A null pointer gives "none", so a callback that passes no overlay still leaves a readable line.
// Markers are passed here too, through the pointer's conversion to Overlay.
std::string nameOf(const std::shared_ptr<Overlay>& overlay) { return overlay ? overlay->title() : "none"; }

// Fills the set by walking the enumeration's values from 0, which relies on them being contiguous
// and on DidFinishTileRendering being the last. An operation added after it would be missing from
// the set until this bound is moved.
RecordingDelegate::RecordingDelegate() {
  for (int op = 0; op <= static_cast<int>(Operation::DidFinishTileRendering); ++op) {
    implemented.insert(static_cast<Operation>(op));
  }
}

void RecordingDelegate::willMove(MapView&, bool gesture) {
  events.push_back(gesture ? "will move by gesture" : "will move");
}
void RecordingDelegate::didChangeCameraPosition(MapView&, const CameraPosition& camera) {
  events.push_back("changed " + cameraText(camera));
}
void RecordingDelegate::idleAtCameraPosition(MapView&, const CameraPosition& camera) {
  events.push_back("idle " + cameraText(camera));
}
void RecordingDelegate::didTapAtCoordinate(MapView&, const LocationCoordinate& c) {
  events.push_back("tap map " + coordinateText(c));
}
void RecordingDelegate::didLongPressAtCoordinate(MapView&, const LocationCoordinate& c) {
  events.push_back("long press map " + coordinateText(c));
}
bool RecordingDelegate::didTapMarker(MapView&, const std::shared_ptr<Marker>& marker) {
  events.push_back("tap marker " + nameOf(marker));
  return tapMarkerAnswer;
}
void RecordingDelegate::didTapOverlay(MapView&, const std::shared_ptr<Overlay>& overlay) {
  events.push_back("tap overlay " + nameOf(overlay));
}
std::shared_ptr<View> RecordingDelegate::markerInfoWindow(MapView&, const std::shared_ptr<Marker>& marker) {
  events.push_back("info window for " + nameOf(marker));
  return infoWindow;
}
std::shared_ptr<View> RecordingDelegate::markerInfoContents(MapView&, const std::shared_ptr<Marker>& marker) {
  events.push_back("info contents for " + nameOf(marker));
  return infoContents;
}
void RecordingDelegate::didTapInfoWindowOfMarker(MapView&, const std::shared_ptr<Marker>& marker) {
  events.push_back("tap info window of " + nameOf(marker));
}
void RecordingDelegate::didLongPressInfoWindowOfMarker(MapView&, const std::shared_ptr<Marker>& marker) {
  events.push_back("long press info window of " + nameOf(marker));
}
void RecordingDelegate::didCloseInfoWindowOfMarker(MapView&, const std::shared_ptr<Marker>& marker) {
  events.push_back("close info window of " + nameOf(marker));
}
void RecordingDelegate::didBeginDraggingMarker(MapView&, const std::shared_ptr<Marker>& marker) {
  events.push_back("begin drag " + nameOf(marker));
}
void RecordingDelegate::didDragMarker(MapView&, const std::shared_ptr<Marker>& marker) {
  // Reads the position at the moment of the call, so successive drag lines show the marker's path.
  // Unlike the lines that need just a name, this one requires a non-null marker.
  events.push_back("drag " + nameOf(marker) + " to " + coordinateText(marker->position()));
}
void RecordingDelegate::didEndDraggingMarker(MapView&, const std::shared_ptr<Marker>& marker) {
  events.push_back("end drag " + nameOf(marker));
}
void RecordingDelegate::didTapPointOfInterest(MapView&, const std::string& placeId, const std::string& name,
                                              const LocationCoordinate& c) {
  events.push_back("tap poi " + placeId + " " + name + " " + coordinateText(c));
}
bool RecordingDelegate::didTapMyLocationButton(MapView&) {
  events.push_back("tap my-location button");
  return myLocationButtonAnswer;
}
void RecordingDelegate::didTapMyLocation(MapView&, const LocationCoordinate& c) {
  events.push_back("tap my location " + coordinateText(c));
}
void RecordingDelegate::snapshotReady(MapView&) { events.push_back("snapshot ready"); }
void RecordingDelegate::didStartTileRendering(MapView&) { events.push_back("tiles started"); }
void RecordingDelegate::didFinishTileRendering(MapView&) { events.push_back("tiles finished"); }

// The exchange leaves an empty list behind, so consecutive calls never return the same event
// twice.
std::vector<std::string> RecordingDelegate::take() { return std::exchange(events, {}); }

}  // namespace corvella::testing
