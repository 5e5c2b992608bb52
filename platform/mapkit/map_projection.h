#pragma once
// The projection of a map view at one moment: between coordinates and the view's points.
//
// The ground is the Web Mercator world, 256 x 2^zoom points wide. The camera target lies
// at the centre of the view's area inside its padding; the bearing turns the world about
// it, and the viewing angle tilts the ground away from the viewer in perspective, so that
// the upper part of the view shows more ground than the lower part (one ground point is
// one view point at the target). Without a size the projection is unusable: points are
// not numbers and every point of the view stands for the camera target.
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/mapkit/camera_position.h"
#include "platform/mapkit/location_coordinate.h"
#include "platform/mapkit/sphere_geometry.h"
#include "platform/mapkit/visible_region.h"

namespace corvella::platform {

// The largest viewing angle a camera takes, in degrees.
inline constexpr double kMaxViewingAngle = 65;

class CORVELLA_EXPORT MapProjection {
 public:
  MapProjection(const CameraPosition& camera, const Size& viewSize, const EdgeInsets& padding = {});

  bool hasSize() const { return width_ > 0 && height_ > 0; }
  Size viewSize() const { return {width_, height_}; }
  const CameraPosition& camera() const { return camera_; }
  // The view point of the coordinate; not a number without a size. Coordinates behind a
  // tilted camera give points far below the view.
  MapPoint pointForCoordinate(const LocationCoordinate& coordinate) const;
  // The ground coordinate under a view point. Points at or above a tilted camera's
  // horizon give coordinates at a far limit short of it.
  LocationCoordinate coordinateForPoint(const MapPoint& point) const;
  // The coordinates under the corners of the view's bounds.
  VisibleRegion visibleRegion() const;

  // The size in points of the world at the camera's zoom.
  double worldSize() const { return worldSize_; }
  // The point of the coordinate in the world at the camera's zoom (x eastward from the
  // 180th meridian, y southward from the top edge).
  MapPoint worldPoint(const LocationCoordinate& coordinate) const;
  // The world point under a view point, not wrapped round: left of the 180th meridian x
  // is negative, beyond it past the world's width. The target's own without a size.
  MapPoint worldPointForPoint(const MapPoint& point) const;

 private:
  CameraPosition camera_;
  double width_;
  double height_;
  MapPoint centre_;  // where the target lies in the view
  double worldSize_;
  MapPoint targetWorldPoint_;
  double eyeDistance_;  // from the eye to the target, in points
  double sinBearing_, cosBearing_, sinTilt_, cosTilt_;
};

}  // namespace corvella::platform
