/*
 * Keeps a position record together with a map marker and an accuracy circle, and passes accepted
 * changes of point, radius and heading on to them. The factory makes both map objects before it
 * sets the point; the setters skip one that is missing. A null point, a radius of 0 or less and a
 * heading that is not finite leave both objects as they were.
 */
#include "map/control/HXPositionIndicator.h"

#include <cmath>

#include "Public/data/records/HXImageExtensions.h"

namespace corvella {

namespace {

constexpr platform::Size kMarkerImageSize{36, 36};
// Headings closer than this to the one shown leave the marker as it is.
constexpr double kSmallestTurn = 1.0;

}  // namespace

std::shared_ptr<HXPositionIndicator> HXPositionIndicator::initWithPoint(const std::shared_ptr<HXPoint>& point,
                                                                        std::string name) {
  auto indicator = std::make_shared<HXPositionIndicator>();
  indicator->setName(std::move(name));
  indicator->marker_ = platform::Marker::create();
  indicator->marker_->setIcon(hx_transparentImageWithSize(kMarkerImageSize));
  indicator->marker_->setFlat(true);
  const platform::Color tint(0.5, 0.5, 1.0, 1.0);
  indicator->probabilityCircle_ = platform::Circle::create({}, 0.01);
  indicator->probabilityCircle_->setFillColor(tint.withAlpha(0.1));
  indicator->probabilityCircle_->setStrokeColor(tint.withAlpha(0.2));
  indicator->probabilityCircle_->setStrokeWidth(1.0);
  // Made before the point is set, so that position, marker and circle all start there.
  indicator->setGeometry(point);
  return indicator;
}

void HXPositionIndicator::setGeometry(const std::shared_ptr<HXPoint>& point) {
  HXLocation::setGeometry(point);
  if (!point) return;
  position_ = point->getCoordinate();
  // Each new point overwrites the floor, so a caller with a floor of its own has to call
  // setFloor() afterwards.
  setFloor(point->zIndex());
  if (marker_) marker_->setPosition(point->getCoordinate());
  if (probabilityCircle_ && marker_) probabilityCircle_->setPosition(marker_->position());
}

void HXPositionIndicator::setProbability(double metres) {
  probability_ = metres;
  if (metres > 0 && probabilityCircle_) probabilityCircle_->setRadius(metres);
}

void HXPositionIndicator::setBearing(double degrees) {
  if (!std::isfinite(degrees)) return;
  // bearing_ starts as not a number, and so does this difference, which lets the first heading
  // through. Later ones are compared with the last heading taken, so slow drift adds up: after 90,
  // 90.6 is skipped but 91.2 is taken.
  const double turn = std::fabs(bearing_ - degrees);
  if (!std::isnan(turn) && turn < kSmallestTurn) return;
  bearing_ = degrees;
  if (marker_) marker_->setRotation(degrees);
}

void HXPositionIndicator::updatePosition() {
  // Without a geometry the circle goes to the position stored last.
  if (const auto point = geometry()) position_ = point->getCoordinate();
  if (!probabilityCircle_) return;
  probabilityCircle_->setPosition(position_);
  const auto map = marker_ ? marker_->map() : nullptr;
  if (map && showProbability_) probabilityCircle_->setMap(map);
}

}  // namespace corvella
