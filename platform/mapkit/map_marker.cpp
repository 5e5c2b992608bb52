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

bool Marker::isHitBy(const MapPoint& point, const LocationCoordinate&,
                     const MapProjection& projection) const {
  const MapPoint onView = projection.pointForCoordinate(position());
  const Size size = iconSize();
  const MapPoint anchor = groundAnchor();
  const Rect icon{{onView.x - size.width * anchor.x, onView.y - size.height * anchor.y}, size};
  return size.width > 0 && size.height > 0 && icon.containsPoint(point);
}

}  // namespace corvella::platform
