#pragma once
// The older record of the user's position, which the map control still keeps up to date
// (`HXMapControl::currentPosition`): a location at the user's point with its own flat
// marker and accuracy circle, the accuracy radius in metres and the heading in degrees.
// New code reads the position from the position provider's results instead.
//
// Its marker and circle are its own map objects; the map control draws the user's
// position with its own marker and circle. `marker()` here is that map marker, not the
// location's HXLocationMarker, which stays unset. Main thread.
#include <limits>
#include <memory>
#include <string>

#include "Public/data/geometry/HXPoint.h"
#include "Public/data/records/HXLocation.h"
#include "platform/foundation/export.h"
#include "platform/mapkit/location_coordinate.h"
#include "platform/mapkit/map_marker.h"
#include "platform/mapkit/map_shapes.h"

namespace corvella {

class CORVELLA_EXPORT HXPositionIndicator : public HXLocation {
 public:
  // At the point, with the name; the circle hidden (showProbability off), no bearing
  // (not a number), a flat marker with a blank 36 x 36 point image.
  static std::shared_ptr<HXPositionIndicator> initWithPoint(const std::shared_ptr<HXPoint>& point,
                                                            std::string name);

  // Also moves the position, the marker and the circle there; the floor becomes the
  // point's floor index.
  void setGeometry(const std::shared_ptr<HXPoint>& point);
  // The accuracy radius in metres; the circle takes it when it is above 0.
  double probability() const { return probability_; }
  void setProbability(double metres);
  // The heading in degrees; the marker turns only for a change of at least 1 degree. A
  // heading that is not a number is no heading: the marker keeps its rotation.
  double bearing() const { return bearing_; }
  void setBearing(double degrees);
  // The position as a coordinate.
  const platform::LocationCoordinate& position() const { return position_; }
  void setPosition(const platform::LocationCoordinate& position) { position_ = position; }
  // Moves the circle to the geometry's point and, when the marker is on a map and
  // showProbability is set, puts the circle on that map too.
  void updatePosition();

  const std::shared_ptr<platform::Circle>& probabilityCircle() const { return probabilityCircle_; }
  void setProbabilityCircle(std::shared_ptr<platform::Circle> circle) {
    probabilityCircle_ = std::move(circle);
  }
  bool showProbability() const { return showProbability_; }
  void setShowProbability(bool show) { showProbability_ = show; }
  const std::shared_ptr<platform::Marker>& marker() const { return marker_; }
  void setMarker(std::shared_ptr<platform::Marker> marker) { marker_ = std::move(marker); }

 private:
  std::shared_ptr<platform::Circle> probabilityCircle_;
  bool showProbability_ = false;
  std::shared_ptr<platform::Marker> marker_;
  double probability_ = 0;
  double bearing_ = std::numeric_limits<double>::quiet_NaN();
  platform::LocationCoordinate position_;
};

}  // namespace corvella
