#include "platform/mapkit/map_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/graphics/image_codec.h"
#include "platform/graphics/image_context.h"
#include "platform/mapkit/map_shapes.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella::platform {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;
// Great-circle edges are drawn through a point at least this often, in metres.
constexpr double kGeodesicStep = 10000;
constexpr int kMaxGeodesicPieces = 64;
// A circle's outline has a corner about this often, in points, within these bounds.
constexpr double kCircleStep = 3;
constexpr int kMinCircleCorners = 16;
constexpr int kMaxCircleCorners = 720;
// A tilted camera shows the ground in perspective: each tile is drawn as this many cells
// a side, each cell as two flat triangles.
constexpr int kTiltedTileCells = 8;
// Images are not drawn onto less area than this, in square points a unit square.
constexpr double kLeastArea = 1e-9;
// The default marker icon: a red pin with a white dot.
constexpr Color kPinColor{0.92, 0.26, 0.21};
constexpr Color kPinDotColor{1, 1, 1};

bool isFinite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The coordinate `segments` along the path (whole numbers at its coordinates), on the
// great circle between two coordinates or, when not geodesic, on the straight line of the
// Mercator map.
LocationCoordinate coordinateAlong(const std::vector<LocationCoordinate>& path, double segments,
                                   bool geodesic) {
  const std::size_t i = std::min(static_cast<std::size_t>(segments), path.size() - 2);
  const double fraction = segments - static_cast<double>(i);
  if (fraction <= 0) return path[i];
  if (geodesic) return geometryInterpolate(path[i], path[i + 1], fraction);
  const MapPoint a = geometryProject(path[i]), b = geometryProject(path[i + 1]);
  return geometryUnproject({a.x + (b.x - a.x) * fraction, a.y + (b.y - a.y) * fraction});
}

// The part of the path from `from` to `to` segments along it.
std::vector<LocationCoordinate> stretchOf(const std::vector<LocationCoordinate>& path, double from, double to,
                                          bool geodesic) {
  std::vector<LocationCoordinate> stretch{coordinateAlong(path, from, geodesic)};
  for (auto i = static_cast<std::size_t>(from) + 1; static_cast<double>(i) < to; ++i)
    stretch.push_back(path[i]);
  stretch.push_back(coordinateAlong(path, to, geodesic));
  return stretch;
}

class MapPainter {
 public:
  MapPainter(ImageContext& context, const MapProjection& projection)
      : context_(context), projection_(projection) {}

  void drawTiles(const MapView& map, const TileLayer& layer);
  void drawShape(const Overlay& overlay);
  void drawMarker(const Marker& marker);

 private:
  Point toView(const LocationCoordinate& coordinate) const {
    return projection_.pointForCoordinate(coordinate);
  }
  // The view points of the coordinates; along great circles, with points in between.
  std::vector<Point> viewPoints(const std::vector<LocationCoordinate>& coordinates, bool geodesic,
                                bool closed) const;
  void fillAndStroke(const DrawingPath& path, FillRule rule, const FilledShape& shape);
  void drawTile(const Image& image, const TileCoordinate& tile);
  // Draws the image, as the unit square, through the mapping that takes `corner` and the
  // points a step of `side` across and down from it onto the three view points; only the
  // triangle between them when `triangle`, else the whole image.
  void drawImagePart(const Image& image, Point corner, double side, Point onCorner, Point onAcross,
                     Point onDown, bool triangle);
  void drawPolygon(const Polygon& polygon);
  void drawPolyline(const Polyline& polyline);
  void drawCircle(const Circle& circle);
  void drawGroundOverlay(const GroundOverlay& overlay);
  void drawDefaultMarkerIcon(Size size);

  ImageContext& context_;
  const MapProjection& projection_;
};

std::vector<Point> MapPainter::viewPoints(const std::vector<LocationCoordinate>& coordinates, bool geodesic,
                                          bool closed) const {
  std::vector<Point> points;
  for (std::size_t i = 0; i < coordinates.size(); ++i) {
    points.push_back(toView(coordinates[i]));
    if (!geodesic || (i + 1 == coordinates.size() && !closed)) continue;
    const LocationCoordinate& next = coordinates[(i + 1) % coordinates.size()];
    const int pieces = static_cast<int>(std::clamp(
        std::ceil(geometryDistance(coordinates[i], next) / kGeodesicStep), 1.0, double(kMaxGeodesicPieces)));
    for (int k = 1; k < pieces; ++k)
      points.push_back(toView(geometryInterpolate(coordinates[i], next, static_cast<double>(k) / pieces)));
  }
  return points;
}

void MapPainter::fillAndStroke(const DrawingPath& path, FillRule rule, const FilledShape& shape) {
  if (const auto fill = shape.fillColor()) {
    context_.setFillColor(*fill);
    context_.fillPath(path, rule);
  }
  if (const auto stroke = shape.strokeColor(); stroke && shape.strokeWidth() > 0) {
    context_.setStrokeColor(*stroke);
    context_.setLineWidth(shape.strokeWidth());
    context_.strokePath(path);
  }
}

void MapPainter::drawTiles(const MapView& map, const TileLayer& layer) {
  const std::uint32_t zoom = tileZoomFor(projection_.camera().zoom, layer.tileSize());
  context_.saveState();
  context_.setAlpha(layer.opacity());
  for (const auto& received : map.receivedTiles(layer)) {
    if (received.tile.zoom == zoom && received.image) drawTile(*received.image, received.tile);
  }
  context_.restoreState();
}

void MapPainter::drawTile(const Image& image, const TileCoordinate& tile) {
  const double tiles = std::exp2(static_cast<double>(tile.zoom));
  // The view point at a fraction of the tile across and down.
  const auto at = [&](double across, double down) {
    return toView(geometryUnproject({(tile.x + across) / tiles * 2 - 1, 1 - (tile.y + down) / tiles * 2}));
  };
  if (projection_.camera().viewingAngle <= 0) {
    // Seen from straight above, the tile is a parallelogram on the view.
    drawImagePart(image, {0, 0}, 1, at(0, 0), at(1, 0), at(0, 1), false);
    return;
  }
  // In perspective: cells, each two triangles drawn flat (three points fix a flat mapping).
  const double step = 1.0 / kTiltedTileCells;
  for (int row = 0; row < kTiltedTileCells; ++row) {
    for (int column = 0; column < kTiltedTileCells; ++column) {
      const double u = column * step, v = row * step;
      const Point topLeft = at(u, v), topRight = at(u + step, v), bottomLeft = at(u, v + step),
                  bottomRight = at(u + step, v + step);
      drawImagePart(image, {u, v}, step, topLeft, topRight, bottomLeft, true);
      drawImagePart(image, {u + step, v + step}, -step, bottomRight, bottomLeft, topRight, true);
    }
  }
}

void MapPainter::drawImagePart(const Image& image, Point corner, double side, Point onCorner, Point onAcross,
                               Point onDown, bool triangle) {
  if (!isFinite(onCorner) || !isFinite(onAcross) || !isFinite(onDown)) return;
  // The image as the unit square; `corner` goes to `onCorner`, a step of `side` across
  // to `onAcross` and one down to `onDown`.
  AffineTransform mapping{(onAcross.x - onCorner.x) / side, (onAcross.y - onCorner.y) / side,
                          (onDown.x - onCorner.x) / side, (onDown.y - onCorner.y) / side};
  mapping.tx = onCorner.x - corner.x * mapping.a - corner.y * mapping.c;
  mapping.ty = onCorner.y - corner.x * mapping.b - corner.y * mapping.d;
  if (!(std::abs(mapping.a * mapping.d - mapping.b * mapping.c) > kLeastArea)) return;  // or not a number
  context_.saveState();
  if (triangle) {
    DrawingPath outline;
    outline.addPolygon({onCorner, onAcross, onDown});
    context_.setShouldAntialias(false);  // triangles side by side meet without a seam
    context_.clipToPath(outline);
  }
  context_.concatenate(mapping);
  context_.drawImage(image, {{0, 0}, {1, 1}});
  context_.restoreState();
}

void MapPainter::drawShape(const Overlay& overlay) {
  if (const auto* polygon = dynamic_cast<const Polygon*>(&overlay)) drawPolygon(*polygon);
  if (const auto* polyline = dynamic_cast<const Polyline*>(&overlay)) drawPolyline(*polyline);
  if (const auto* circle = dynamic_cast<const Circle*>(&overlay)) drawCircle(*circle);
  if (const auto* ground = dynamic_cast<const GroundOverlay*>(&overlay)) drawGroundOverlay(*ground);
}

void MapPainter::drawPolygon(const Polygon& polygon) {
  DrawingPath path;
  path.addPolygon(viewPoints(polygon.path().coordinates(), true, true));
  for (const auto& hole : polygon.holes()) path.addPolygon(viewPoints(hole.coordinates(), true, true));
  fillAndStroke(path, FillRule::EvenOdd, polygon);
}

void MapPainter::drawPolyline(const Polyline& polyline) {
  const auto coordinates = polyline.path().coordinates();
  const double width = polyline.strokeWidth();
  if (coordinates.size() < 2 || !(width > 0)) return;
  const bool geodesic = polyline.isGeodesic();
  context_.setLineWidth(width);
  const auto stroke = [&](double from, double to, const Color& color) {
    DrawingPath path;
    path.addPolyline(viewPoints(stretchOf(coordinates, from, to, geodesic), geodesic, false));
    context_.setStrokeColor(color);
    context_.strokePath(path);
  };
  // The spans one after the other; what they leave of the line in its own colour.
  const auto segments = static_cast<double>(coordinates.size() - 1);
  double start = 0;
  for (const auto& span : polyline.spans()) {
    if (start >= segments) break;
    if (!(span.segments > 0)) continue;
    const double end = std::min(start + span.segments, segments);
    stroke(start, end, span.style.color);
    start = end;
  }
  if (start < segments) stroke(start, segments, polyline.strokeColor());
}

void MapPainter::drawCircle(const Circle& circle) {
  const double radius = circle.radius();
  const LocationCoordinate centre = circle.position();
  if (!(radius > 0)) return;
  const Point middle = toView(centre), east = toView(geometryOffset(centre, radius, 90));
  const double onView = std::hypot(east.x - middle.x, east.y - middle.y);
  if (!std::isfinite(onView)) return;
  const int corners = static_cast<int>(std::clamp(std::ceil(2 * std::numbers::pi * onView / kCircleStep),
                                                  double(kMinCircleCorners), double(kMaxCircleCorners)));
  std::vector<Point> outline;
  for (int i = 0; i < corners; ++i)
    outline.push_back(toView(geometryOffset(centre, radius, 360.0 * i / corners)));
  DrawingPath path;
  path.addPolygon(outline);
  fillAndStroke(path, FillRule::NonZero, circle);
}

void MapPainter::drawGroundOverlay(const GroundOverlay& overlay) {
  const auto icon = overlay.icon();
  const MapCoordinateBounds bounds = overlay.bounds();
  if (!icon || !bounds.isValid()) return;
  const LocationCoordinate northEast = bounds.northEast(), southWest = bounds.southWest();
  context_.saveState();
  if (const Point pivot = toView(overlay.position()); isFinite(pivot)) {
    context_.translateBy(pivot.x, pivot.y);
    context_.rotateBy(overlay.bearing() * kRadiansPerDegree);
    context_.translateBy(-pivot.x, -pivot.y);
  }
  drawImagePart(*icon, {0, 0}, 1, toView({northEast.latitude, southWest.longitude}), toView(northEast),
                toView(southWest), false);
  context_.restoreState();
}

void MapPainter::drawMarker(const Marker& marker) {
  const Point position = toView(marker.position());
  const Size size = marker.iconSize();
  if (!isFinite(position) || !(size.width > 0 && size.height > 0)) return;
  const MapPoint anchor = marker.groundAnchor();
  // A flat marker turns with the map; another one keeps its rotation on the screen.
  const double rotation = marker.rotation() - (marker.isFlat() ? projection_.camera().bearing : 0);
  context_.saveState();
  context_.setAlpha(marker.opacity());
  context_.translateBy(position.x, position.y);
  context_.rotateBy(rotation * kRadiansPerDegree);
  context_.translateBy(-anchor.x * size.width, -anchor.y * size.height);
  if (const auto view = marker.iconView()) {
    view->drawHierarchy(context_);
  } else if (const auto icon = marker.icon()) {
    context_.drawImage(*icon, {{0, 0}, size});
  } else {
    drawDefaultMarkerIcon(size);
  }
  context_.restoreState();
}

void MapPainter::drawDefaultMarkerIcon(Size size) {
  const double w = size.width, h = size.height;
  context_.setFillColor(kPinColor);
  context_.fillEllipse({{0, 0}, {w, w}});
  DrawingPath point;
  point.addPolygon({{w * 0.1, w * 0.7}, {w * 0.9, w * 0.7}, {w / 2, h}});
  context_.fillPath(point);
  context_.setFillColor(kPinDotColor);
  context_.fillEllipse({{w * 0.35, w * 0.35}, {w * 0.3, w * 0.3}});
}

}  // namespace

void MapView::draw(ImageContext& context) const {
  context.saveState();
  context.setLineCap(LineCap::Round);
  context.setLineJoin(LineJoin::Round);
  const MapProjection projection = this->projection();
  MapPainter painter(context, projection);
  for (const auto& layer : tileLayers()) painter.drawTiles(*this, *layer);
  const auto shown = overlays();
  for (const auto& overlay : shown) {
    if (!dynamic_cast<const Marker*>(overlay.get())) painter.drawShape(*overlay);
  }
  for (const auto& overlay : shown) {
    if (const auto* marker = dynamic_cast<const Marker*>(overlay.get())) painter.drawMarker(*marker);
  }
  context.restoreState();
}

std::shared_ptr<Image> renderMapImage(MapView& map, const MapRenderOptions& options, HXError* error) {
  auto context = ImageContext::create(map.bounds().size, false, options.scale, error);
  if (!context) return nullptr;
  if (options.backgroundColor) {
    context->setFillColor(*options.backgroundColor);
    context->fillRoundedRect({{0, 0}, map.bounds().size}, 0);
  }
  map.layoutIfNeeded();
  map.drawHierarchy(*context);
  auto image = context->finishImage();
  map.reportSnapshotReady();
  return image;
}

std::optional<std::string> renderMapPng(MapView& map, const MapRenderOptions& options, HXError* error) {
  const auto image = renderMapImage(map, options, error);
  return image ? encodePng(*image, error) : std::nullopt;
}

}  // namespace corvella::platform
