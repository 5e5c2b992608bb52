// The headed camera's geometry shown on the map, for whoever tunes it; the renderer never
// shows it by itself.
#include <array>

#include "map/directions/HXDirectionsRenderer.h"
#include "platform/mapkit/sphere_geometry.h"
#include "platform/ui/label.h"

namespace corvella {

namespace {
constexpr platform::Size kDebugLabelSize{180, 40};
// debugViz() pairs these titles with its places by index, so the two arrays must keep the same
// order and length.
constexpr std::array<const char*, 5> kDebugTitles = {"Center", "Left", "Right", "Top", "Bottom"};
}  // namespace

std::shared_ptr<platform::View> HXDirectionsRenderer::debugLabelWithTitle(const std::string& title) {
  auto label = std::make_shared<platform::Label>(platform::Rect{{0, 0}, kDebugLabelSize});
  label->setText(title);
  return label;
}

// The first call creates the markers and their labels; later calls only move them, so calling it
// again after each camera change adds no new ones.
void HXDirectionsRenderer::debugViz(const platform::LocationCoordinate& center,
                                    const PointDistanceResult& centerAndHeight,
                                    const PointDistanceResult& centerAndWidth, double heading) {
  if (debugMarkers_.empty()) {
    for (const char* title : kDebugTitles) {
      auto marker = platform::Marker::create();
      marker->setIconView(debugLabelWithTitle(title));
      marker->setGroundAnchor({0, 0});
      debugMarkers_.push_back(std::move(marker));
    }
  }
  // The turn is relative to the heading, so left and right are as the camera sees them: with a
  // heading of 30 degrees, -90 points towards -60 and 90 towards 120.
  const auto across = [&](double turn) {
    return platform::geometryOffset(centerAndWidth.coordinate, centerAndWidth.distance, heading + turn);
  };
  const auto along = [&](double turn) {
    return platform::geometryOffset(centerAndHeight.coordinate, centerAndHeight.distance, heading + turn);
  };
  // Same order as kDebugTitles, because each marker keeps the label it was created with. Top lies
  // ahead along the heading, Bottom behind it.
  const std::array<platform::LocationCoordinate, 5> places = {center, across(-90), across(90), along(0),
                                                              along(180)};
  for (std::size_t i = 0; i < places.size(); ++i) {
    debugMarkers_[i]->setPosition(places[i]);
    debugMarkers_[i]->setMap(map_);
  }
}

}  // namespace corvella
