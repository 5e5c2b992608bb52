#pragma once
// The drawn shapes of the map view kit: polygons with holes, polylines with style spans,
// circles and ground overlays. None of them takes taps until made tappable.
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/mapkit/location_coordinate.h"
#include "platform/mapkit/map_coordinate_bounds.h"
#include "platform/mapkit/map_overlay.h"
#include "platform/mapkit/map_path.h"
#include "platform/mapkit/style_span.h"

namespace corvella::platform {

// Stroke widths are in points.
inline constexpr Color kDefaultStrokeColor{0, 0, 0, 1};

// An area with a fill and an outline.
class CORVELLA_EXPORT FilledShape : public Overlay {
 public:
  std::optional<Color> fillColor() const { return locked(fillColor_); }
  void setFillColor(std::optional<Color> color) { store(fillColor_, color); }
  std::optional<Color> strokeColor() const { return locked(strokeColor_); }
  void setStrokeColor(std::optional<Color> color) { store(strokeColor_, color); }
  float strokeWidth() const { return locked(strokeWidth_); }
  void setStrokeWidth(float width) { store(strokeWidth_, width); }

 protected:
  FilledShape() : Overlay(false) {}

 private:
  std::optional<Color> fillColor_;
  std::optional<Color> strokeColor_ = kDefaultStrokeColor;
  float strokeWidth_ = 1;
};

// An area inside its path (a ring with great-circle edges) and outside its holes.
class CORVELLA_EXPORT Polygon final : public FilledShape {
 public:
  static std::shared_ptr<Polygon> create(MapPath path = {});

  MapPath path() const { return locked(path_); }
  void setPath(MapPath path) { store(path_, std::move(path)); }
  std::vector<MapPath> holes() const { return locked(holes_); }
  void setHoles(std::vector<MapPath> holes) { store(holes_, std::move(holes)); }

  // Inside the path and in none of the holes.
  bool containsCoordinate(const LocationCoordinate& coordinate) const;

 private:
  Polygon() = default;
  // Inside the area.
  bool isHitBy(const MapPoint& point, const LocationCoordinate& coordinate,
               const MapProjection& projection) const override;
  MapPath path_;
  std::vector<MapPath> holes_;
};

// A line through its path's coordinates: straight on the map, or along great circles when
// geodesic. Its spans, when it has any, colour it stretch by stretch.
class CORVELLA_EXPORT Polyline final : public Overlay {
 public:
  static std::shared_ptr<Polyline> create(MapPath path = {});

  MapPath path() const { return locked(path_); }
  void setPath(MapPath path) { store(path_, std::move(path)); }
  Color strokeColor() const { return locked(strokeColor_); }
  void setStrokeColor(const Color& color) { store(strokeColor_, color); }
  float strokeWidth() const { return locked(strokeWidth_); }
  void setStrokeWidth(float width) { store(strokeWidth_, width); }
  bool isGeodesic() const { return locked(geodesic_); }
  void setGeodesic(bool geodesic) { store(geodesic_, geodesic); }
  std::vector<StyleSpan> spans() const { return locked(spans_); }
  void setSpans(std::vector<StyleSpan> spans) { store(spans_, std::move(spans)); }

 private:
  Polyline() : Overlay(false) {}
  // Within half its width, and at least a finger's tolerance, of the line on the view.
  bool isHitBy(const MapPoint& point, const LocationCoordinate& coordinate,
               const MapProjection& projection) const override;
  MapPath path_;
  Color strokeColor_ = kDefaultStrokeColor;
  float strokeWidth_ = 1;
  bool geodesic_ = false;
  std::vector<StyleSpan> spans_;
};

// The ground within `radius` metres of `position`.
class CORVELLA_EXPORT Circle final : public FilledShape {
 public:
  static std::shared_ptr<Circle> create(const LocationCoordinate& position = {}, double radius = 0);

  LocationCoordinate position() const { return locked(position_); }
  void setPosition(const LocationCoordinate& position) { store(position_, position); }
  double radius() const { return locked(radius_); }
  void setRadius(double metres) { store(radius_, metres); }

 private:
  Circle() = default;
  // Within the radius.
  bool isHitBy(const MapPoint& point, const LocationCoordinate& coordinate,
               const MapProjection& projection) const override;
  LocationCoordinate position_;
  double radius_ = 0;
};

// An image laid on the ground over `bounds`, turned by `bearing` degrees clockwise about
// `position` (made with bounds, the middle of the bounds).
class CORVELLA_EXPORT GroundOverlay final : public Overlay {
 public:
  static std::shared_ptr<GroundOverlay> create(const MapCoordinateBounds& bounds = {},
                                               std::shared_ptr<Image> icon = nullptr);

  MapCoordinateBounds bounds() const { return locked(bounds_); }
  void setBounds(const MapCoordinateBounds& bounds) { store(bounds_, bounds); }
  std::shared_ptr<Image> icon() const { return locked(icon_); }
  void setIcon(std::shared_ptr<Image> icon) { store(icon_, std::move(icon)); }
  LocationCoordinate position() const { return locked(position_); }
  void setPosition(const LocationCoordinate& position) { store(position_, position); }
  double bearing() const { return locked(bearing_); }
  void setBearing(double degrees) { store(bearing_, degrees); }

 private:
  GroundOverlay() : Overlay(false) {}
  // Within the bounds (the bearing aside).
  bool isHitBy(const MapPoint& point, const LocationCoordinate& coordinate,
               const MapProjection& projection) const override;
  MapCoordinateBounds bounds_;
  std::shared_ptr<Image> icon_;
  LocationCoordinate position_;
  double bearing_ = 0;
};

}  // namespace corvella::platform
