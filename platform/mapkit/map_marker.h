#pragma once
// A marker: an icon (an image, or a view drawn into one) placed on the map at a
// coordinate. Its anchors are fractions of the icon's width and height: the ground anchor
// lies on the position, the info-window anchor is where an info window points. A flat
// marker lies on the ground and turns with the map; its rotation is in degrees clockwise.
#include <memory>

#include "platform/foundation/export.h"
#include "platform/graphics/image.h"
#include "platform/mapkit/location_coordinate.h"
#include "platform/mapkit/map_overlay.h"
#include "platform/mapkit/sphere_geometry.h"
#include "platform/ui/view.h"

namespace corvella::platform {

// The size in points of the icon of a marker that has no icon image or view of its own.
inline constexpr Size kDefaultMarkerIconSize{26, 40};

class CORVELLA_EXPORT Marker final : public Overlay {
 public:
  // Tappable, at (0, 0), with no icon, anchored at the middle of its bottom edge.
  static std::shared_ptr<Marker> create(const LocationCoordinate& position = {});

  LocationCoordinate position() const { return locked(position_); }
  void setPosition(const LocationCoordinate& position) { store(position_, position); }
  std::shared_ptr<Image> icon() const { return locked(icon_); }
  void setIcon(std::shared_ptr<Image> icon) { store(icon_, std::move(icon)); }
  // A view drawn as the icon in place of the image.
  std::shared_ptr<View> iconView() const { return locked(iconView_); }
  void setIconView(std::shared_ptr<View> view) { store(iconView_, std::move(view)); }
  // Whether the icon view is drawn again whenever it changes (on by default).
  bool tracksViewChanges() const { return locked(tracksViewChanges_); }
  void setTracksViewChanges(bool tracks) { store(tracksViewChanges_, tracks); }
  MapPoint groundAnchor() const { return locked(groundAnchor_); }
  void setGroundAnchor(const MapPoint& anchor) { store(groundAnchor_, anchor); }
  MapPoint infoWindowAnchor() const { return locked(infoWindowAnchor_); }
  void setInfoWindowAnchor(const MapPoint& anchor) { store(infoWindowAnchor_, anchor); }
  bool isFlat() const { return locked(flat_); }
  void setFlat(bool flat) { store(flat_, flat); }
  double rotation() const { return locked(rotation_); }
  void setRotation(double degrees) { store(rotation_, degrees); }
  float opacity() const { return locked(opacity_); }
  void setOpacity(float opacity) { store(opacity_, opacity); }
  bool isDraggable() const { return locked(draggable_); }
  void setDraggable(bool draggable) { store(draggable_, draggable); }

  // The icon's size in points: the icon view's, else the icon image's, else the default.
  Size iconSize() const;

  // What places the marker's icon on the map, read together under one lock.
  struct Shape {
    // The icon view's or image's size; zero when the marker has neither.
    Size ownIconSize;
    MapPoint groundAnchor;
    LocationCoordinate position;
  };
  Shape shape() const;

 private:
  Marker() : Overlay(true) {}
  // On the icon's rectangle (its rotation aside).
  bool isHitBy(const MapPoint& point, const LocationCoordinate& coordinate,
               const MapProjection& projection) const override;

  LocationCoordinate position_;
  std::shared_ptr<Image> icon_;
  std::shared_ptr<View> iconView_;
  bool tracksViewChanges_ = true;
  MapPoint groundAnchor_{0.5, 1};
  MapPoint infoWindowAnchor_{0.5, 0};
  bool flat_ = false;
  double rotation_ = 0;
  float opacity_ = 1;
  bool draggable_ = false;
};

}  // namespace corvella::platform
