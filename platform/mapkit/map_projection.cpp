#include "platform/mapkit/map_projection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace corvella::platform {

namespace {
constexpr double kDegreesToRadians = std::numbers::pi / 180;
// The eye sits this many view heights from the target (a vertical field of view of
// about 37 degrees).
constexpr double kEyeDistanceInViewHeights = 1.5;
// Rays are cut short at this fraction of the way to the horizon.
constexpr double kHorizonLimit = 0.95;
// Depths are kept at least this fraction of the eye distance.
constexpr double kNearestDepth = 1e-3;
}  // namespace

MapProjection::MapProjection(const CameraPosition& camera, const Size& viewSize, const EdgeInsets& padding)
    : camera_(camera),
      width_(viewSize.width),
      height_(viewSize.height),
      centre_{padding.left + (viewSize.width - padding.left - padding.right) / 2,
              padding.top + (viewSize.height - padding.top - padding.bottom) / 2},
      worldSize_(256 * std::exp2(static_cast<double>(camera.zoom))),
      targetWorldPoint_(worldPoint(camera.target)),
      eyeDistance_(kEyeDistanceInViewHeights * viewSize.height),
      sinBearing_(std::sin(camera.bearing * kDegreesToRadians)),
      cosBearing_(std::cos(camera.bearing * kDegreesToRadians)),
      sinTilt_(std::sin(std::clamp(camera.viewingAngle, 0.0, kMaxViewingAngle) * kDegreesToRadians)),
      cosTilt_(std::cos(std::clamp(camera.viewingAngle, 0.0, kMaxViewingAngle) * kDegreesToRadians)) {}

MapPoint MapProjection::worldPoint(const LocationCoordinate& coordinate) const {
  const MapPoint mercator = geometryProject(coordinate);
  return {(mercator.x + 1) / 2 * worldSize_, (1 - mercator.y) / 2 * worldSize_};
}

MapPoint MapProjection::pointForCoordinate(const LocationCoordinate& coordinate) const {
  if (!hasSize()) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
  }
  const MapPoint world = worldPoint(coordinate);
  // East and south of the target, the shorter way round the world.
  const double dx = std::remainder(world.x - targetWorldPoint_.x, worldSize_);
  const double dy = world.y - targetWorldPoint_.y;
  // Across the view (rightward) and along the bearing (forward).
  const double across = dx * cosBearing_ + dy * sinBearing_;
  const double forward = dx * sinBearing_ - dy * cosBearing_;
  const double depth = std::max(forward * sinTilt_ + eyeDistance_, eyeDistance_ * kNearestDepth);
  return {centre_.x + eyeDistance_ * across / depth, centre_.y - eyeDistance_ * forward * cosTilt_ / depth};
}

MapPoint MapProjection::worldPointForPoint(const MapPoint& point) const {
  if (!hasSize()) return targetWorldPoint_;
  double up = centre_.y - point.y;
  if (sinTilt_ > 0) up = std::min(up, kHorizonLimit * eyeDistance_ * cosTilt_ / sinTilt_);
  const double forward = up * eyeDistance_ / (eyeDistance_ * cosTilt_ - up * sinTilt_);
  const double depth = forward * sinTilt_ + eyeDistance_;
  const double across = (point.x - centre_.x) * depth / eyeDistance_;
  return {targetWorldPoint_.x + across * cosBearing_ + forward * sinBearing_,
          targetWorldPoint_.y + across * sinBearing_ - forward * cosBearing_};
}

LocationCoordinate MapProjection::coordinateForPoint(const MapPoint& point) const {
  if (!hasSize()) return camera_.target;
  const MapPoint world = worldPointForPoint(point);
  const LocationCoordinate coordinate =
      geometryUnproject({world.x / worldSize_ * 2 - 1, 1 - world.y / worldSize_ * 2});
  // Longitudes past the world's edge wrap round to [-180, 180).
  double longitude = std::fmod(coordinate.longitude + 180, 360.0);
  if (longitude < 0) longitude += 360;
  return {coordinate.latitude, longitude - 180};
}

VisibleRegion MapProjection::visibleRegion() const {
  return {coordinateForPoint({0, height_}), coordinateForPoint({width_, height_}), coordinateForPoint({0, 0}),
          coordinateForPoint({width_, 0})};
}

}  // namespace corvella::platform
