/*
 * Builds markers and derives the icon's size and its rectangle on the view from the guarded
 * fields, an icon view taking precedence over an image.
 */
#include "platform/mapkit/map_marker.h"

#include "platform/mapkit/map_projection.h"

namespace corvella::platform {

std::shared_ptr<Marker> Marker::create(const LocationCoordinate& position) {
  std::shared_ptr<Marker> marker(new Marker());
  marker->setPosition(position);
  return marker;
}

Size Marker::iconSize() const {
  if (const auto view = iconView()) return view->bounds().size;
  if (const auto image = icon()) return image->size();
  return kDefaultMarkerIconSize;
}

Marker::Shape Marker::shape() const {
  std::shared_ptr<View> view;
  std::shared_ptr<Image> image;
  Shape shape;
  {
    // The fields are read directly because position() and the other getters take this same mutex
    // themselves.
    MutexLock lock(guardedFieldsMutex());
    view = iconView_;
    image = icon_;
    shape.groundAnchor = groundAnchor_;
    shape.position = position_;
  }
  // The view and the image are asked outside the marker's lock: they have locks of their own.
  if (view) {
    shape.ownIconSize = view->bounds().size;
  } else if (image) {
    shape.ownIconSize = image->size();
  }
  return shape;
}

bool Marker::isHitBy(const MapPoint& point, const LocationCoordinate&,
                     const MapProjection& projection) const {
  const MapPoint onView = projection.pointForCoordinate(position());
  const Size size = iconSize();
  const MapPoint anchor = groundAnchor();
  // The anchor fraction of the icon lands on the position: a 26 x 40 icon anchored at (0.5, 1)
  // with its position at (100, 200) covers (87, 160) to (113, 200).
  const Rect icon{{onView.x - size.width * anchor.x, onView.y - size.height * anchor.y}, size};
  return size.width > 0 && size.height > 0 && icon.containsPoint(point);
}

}  // namespace corvella::platform
