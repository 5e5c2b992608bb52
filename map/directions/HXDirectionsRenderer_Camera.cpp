// The camera after each draw: a plain fit of the drawn path's bounds, or inside a
// building a camera tilted 45 degrees and turned along the path; its duration grows with
// the change of zoom and with the turn.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "map/directions/HXDirectionsRenderer.h"
#include "platform/graphics/main_screen.h"
#include "platform/mapkit/camera_update.h"
#include "platform/mapkit/map_animation.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella {

namespace {

using platform::LocationCoordinate;
using platform::MapPath;

// Latitudes and headings are kept in degrees, while std::sin and std::cos take radians, so each
// angle is multiplied by this first.
constexpr double kDegrees = std::numbers::pi / 180;
constexpr double kStraightSegmentTolerance = 1.0;
constexpr double kHeadedViewingAngle = 45.0;
// Only the width across the heading gets this extra fifth; the length along it is padded by the
// edge insets alone.
constexpr double kAcrossPadding = 1.2;
// Metres per point at zoom 0 on the equator.
constexpr double kEquatorGroundResolution = 156543.03392;
// The second move of a headed camera starts this far into the first.
constexpr double kSecondMoveAt = 0.4;

LocationCoordinate midpoint(const LocationCoordinate& a, const LocationCoordinate& b) {
  return platform::geometryInterpolate(a, b, 0.5);
}

}  // namespace

// The width is measured along the north edge and the height along the west edge, both meeting at
// the north-west corner. Invalid bounds give a size of 0 by 0, which fitBoundsToPath() tests for
// before it divides.
platform::Size HXDirectionsRenderer::sizeForCoordinateBounds(const platform::MapCoordinateBounds& bounds) {
  if (!bounds.isValid()) return {};
  const auto northEast = bounds.northEast(), southWest = bounds.southWest();
  const LocationCoordinate corner{northEast.latitude, southWest.longitude};
  return {platform::geometryDistance(northEast, corner), platform::geometryDistance(southWest, corner)};
}

// Compares neighbouring coordinates and takes the first pair further apart than the tolerance, so
// that tiny pieces at the start do not decide the heading. With pieces of 0.4, 0.9 and 6 m and a
// tolerance of 1, the third one counts. Short pieces are not added up: if none is long enough the
// result is 0, which is north.
double HXDirectionsRenderer::headingOfFirstStraightSegment(const MapPath& path, double tolerance) {
  for (std::size_t i = 1; i < path.count(); ++i) {
    const auto &from = path.coordinateAtIndex(i - 1), &to = path.coordinateAtIndex(i);
    if (platform::geometryDistance(from, to) > tolerance) return platform::geometryHeading(from, to);
  }
  return 0.0;
}

// This is the middle of the bounding box, not the mean of the coordinates, so many points crowded
// at one end do not pull it there. An empty path gives a default coordinate.
LocationCoordinate HXDirectionsRenderer::centerOfPath(const MapPath& path) {
  const platform::MapCoordinateBounds bounds(path);
  if (!bounds.isValid()) return {};
  return midpoint(bounds.northEast(), bounds.southWest());
}

// Splits each point's distance from the centre into its part across the heading; the sine is
// positive to the right and negative to the left. With 10 m to the right and 4 m to the left, the
// width is 14.2 and the centre moves 10 - 7.1 = 2.9 m to the right. Calling it with the heading
// turned by 90 degrees measures the length instead.
PointDistanceResult HXDirectionsRenderer::centerAndWidthOfPathSeenFromHeading(double heading,
                                                                              const MapPath& path) {
  const auto centre = centerOfPath(path);
  double right = 0, left = 0;
  for (const auto& point : path.coordinates()) {
    const double offset = platform::geometryDistance(centre, point) *
                          std::sin((platform::geometryHeading(centre, point) - heading) * kDegrees);
    // A positive offset that does not beat the current right also lands in the else branch, but
    // its negated value is below 0 and leaves left as it was.
    if (offset > 0 && offset > right)
      right = offset;
    else
      left = std::max(left, -offset);
  }
  // The extra 0.2 keeps the width above 0 for a straight path seen along its own direction;
  // getHeadedCameraPositionForPath() divides by this width.
  const double width = right + left + 0.2;
  const double side = right > left ? heading + 90 : heading - 90;
  return {platform::geometryOffset(centre, std::max(right, left) - width / 2, side), width};
}

// The cosine shrinks the figure away from the equator, to half at 60 degrees of latitude, and each
// further zoom level halves it again.
double HXDirectionsRenderer::groundResForLatitude(double latitude, double zoom) {
  return std::cos(latitude * kDegrees) * kEquatorGroundResolution / std::pow(2.0, zoom) /
         platform::MainScreen::scale();
}

platform::CameraPosition HXDirectionsRenderer::getHeadedCameraPositionForPath(const MapPath& path,
                                                                              double heading) const {
  const auto across = centerAndWidthOfPathSeenFromHeading(heading, path);
  // Turned by 90 degrees, the same measurement gives the extent along the heading, so
  // along.distance is the path's length as the camera will see it.
  const auto along = centerAndWidthOfPathSeenFromHeading(heading + 90, path);
  const auto middle = midpoint(across.coordinate, along.coordinate);
  const platform::CameraPosition current = map_ ? map_->camera() : platform::CameraPosition{};
  platform::VisibleRegion region;
  if (map_ && map_->projection().hasSize()) region = map_->projection().visibleRegion();
  // A tilted camera sees a trapezium whose far edge is longer than its near edge. Measuring
  // between the midpoints of opposite sides gives a middle value for both directions.
  const double viewWidth = platform::geometryDistance(midpoint(region.farLeft, region.nearLeft),
                                                      midpoint(region.farRight, region.nearRight));
  const double viewHeight = platform::geometryDistance(midpoint(region.farLeft, region.farRight),
                                                       midpoint(region.nearLeft, region.nearRight));
  // One zoom level doubles the scale, hence the log2. A view of 200 by 400 m and a path of 50 by
  // 200 m give ratios of 4 and 2; the smaller one wins, and the zoom rises by 1.
  const double fitZoom =
      current.zoom + std::log2(std::min(viewWidth / across.distance, viewHeight / along.distance));
  const double perPoint = groundResForLatitude(current.target.latitude, fitZoom);
  const double paddedWidth =
      kAcrossPadding * across.distance + perPoint * (edgeInsets_.left + edgeInsets_.right);
  const double paddedLength = along.distance + perPoint * (edgeInsets_.top + edgeInsets_.bottom);
  // Each ratio compares the bare size with the padded one. A path 50 m across that needs 100 m
  // with its padding gives 0.5, so the camera moves out by one level.
  const double zoom =
      fitZoom + std::log2(std::min(across.distance / paddedWidth, along.distance / paddedLength));
  // A quarter of the length behind the middle: the tilted view shows more ground ahead.
  const auto target = platform::geometryOffset(middle, 0.25 * along.distance, heading + 180);
  return {target, static_cast<float>(zoom), heading, kHeadedViewingAngle};
}

// Takes the shorter way round: a bearing of 350 and a heading of 10 are 340 apart, which becomes
// 20. The result lies between 0 and 180, with fractions cut off.
int HXDirectionsRenderer::turnDegrees(double bearing, double heading) {
  const double apart = std::fmod(std::abs(bearing - heading), 360.0);
  return static_cast<int>(std::min(apart, 360.0 - apart));
}

// The turn adds 0.1 s for each full 45 degrees, by integer division, and only from 46 degrees on.
// A zoom factor of 3 with a turn of 100 degrees takes 0.5 + 0.2 = 0.7 s.
double HXDirectionsRenderer::cameraMoveDuration(double zoomFactor, int turnDegrees) {
  float seconds = zoomFactor <= 2 ? 0.3F : zoomFactor <= 4 ? 0.5F : zoomFactor <= 8 ? 0.7F : 1.0F;
  if (turnDegrees >= 46) seconds += static_cast<float>(turnDegrees / 45) * 0.1F;
  return seconds;
}

void HXDirectionsRenderer::fitBoundsToPath(const MapPath& path) {
  // A path without extent gives the camera nothing to show.
  if (!map_ || path.count() < 2) return;
  const platform::MapCoordinateBounds pathBounds(path);
  const auto pathSize = sizeForCoordinateBounds(pathBounds);
  const auto projection = map_->projection();
  const auto viewSize =
      sizeForCoordinateBounds(projection.hasSize() ? platform::MapCoordinateBounds(projection.visibleRegion())
                                                   : platform::MapCoordinateBounds());
  // A view without a size gives 0 here instead of a division by zero; with both at 0, the zoom
  // factor stays 0 and the move gets the shortest base time.
  const float rx = viewSize.width == 0 ? 0 : static_cast<float>(pathSize.width / viewSize.width);
  const float ry = viewSize.height == 0 ? 0 : static_cast<float>(pathSize.height / viewSize.height);
  const float ratio = std::max(std::abs(rx), std::abs(ry));
  // Zooming in counts like zooming out: a path a quarter of the view's size gives 4, as does one
  // four times its size. A ratio of 0 is left alone, since it has no inverse.
  const double zoomFactor = ratio > 0 && ratio < 1 ? 1 / ratio : ratio;

  const double bearing = map_->camera().bearing;
  double targetHeading = 0;
  std::optional<platform::CameraPosition> headed;
  // Keeping the current bearing as the target makes the turn 0, so only the zoom sets the
  // duration. In the other modes the target stays 0 unless the path's second coordinate is in a
  // building; index 1 exists because shorter paths have already returned.
  if (fitMode_ == HXDirectionsRendererFitModeBoundsOnly) {
    targetHeading = bearing;
  } else if (const auto& second = path.coordinateAtIndex(1);
             isInBuilding(HXPoint(second.latitude, second.longitude))) {
    if (fitMode_ == HXDirectionsRendererFitModeFirstStepAligned ||
        fitMode_ == HXDirectionsRendererFitModeStartToEndAligned) {
      targetHeading = fitMode_ == HXDirectionsRendererFitModeFirstStepAligned
                          ? headingOfFirstStraightSegment(path, kStraightSegmentTolerance)
                          : platform::geometryHeading(path.coordinateAtIndex(0),
                                                      path.coordinateAtIndex(path.count() - 1));
      headed = getHeadedCameraPositionForPath(path, targetHeading);
    }
  }
  const double seconds = cameraMoveDuration(zoomFactor, turnDegrees(bearing, targetHeading));
  // animate() waits this long before the line starts to grow, so the value has to be set on each
  // fit, whichever kind of move follows.
  mapAnimationDuration_ = seconds;

  platform::MapAnimationScope scope(platform::fromSeconds(seconds));
  // A second move still waiting from an earlier draw would pull the camera back to the old path,
  // so it is dropped even when this draw needs only a plain fit.
  secondCameraMove_.cancel();
  if (!headed) {
    map_->animateWithCameraUpdate(platform::CameraUpdate::fitBounds(pathBounds, edgeInsets_));
    return;
  }
  map_->animateToCameraPosition(*headed);
  // The same camera again, 40 % into the move, over the rest of its time.
  std::weak_ptr<HXDirectionsRenderer> weakSelf = weak_from_this();
  // For a move of 0.5 s this runs after 0.2 s and lasts 0.3 s. The camera and the remaining time
  // are copied into the callback, and the weak pointer lets the renderer go away while the call is
  // pending.
  secondCameraMove_ = platform::DelayedCall::schedule(
      platform::DispatchQueue::main(), platform::fromSeconds(kSecondMoveAt * seconds),
      [weakSelf, camera = *headed, rest = seconds - kSecondMoveAt * seconds] {
        const auto self = weakSelf.lock();
        if (!self || !self->map_) return;
        platform::MapAnimationScope second(platform::fromSeconds(rest));
        self->map_->animateToCameraPosition(camera);
      });
}

}  // namespace corvella
