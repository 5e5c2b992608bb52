#pragma once
#include "platform/foundation/export.h"
// Points, sizes, rectangles and insets of the screen and of drawing, in points unless said otherwise.
// The origin is the top-left corner: x grows rightwards, y downwards.
namespace corvella::platform {

struct CORVELLA_EXPORT Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct CORVELLA_EXPORT Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// A size in device pixels.
struct CORVELLA_EXPORT PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// Covers origin to origin + size.
struct CORVELLA_EXPORT Rect {
  Point origin;
  Size size;
  bool operator==(const Rect&) const = default;

  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  // Edges included.
  bool containsPoint(const Point& p) const {
    return minX() <= p.x && p.x <= maxX() && minY() <= p.y && p.y <= maxY();
  }
};

// Distances kept free inside a rectangle's edges.
struct CORVELLA_EXPORT EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

// A map of the plane: (x, y) goes to (a x + c y + tx, b x + d y + ty). The identity by default.
struct CORVELLA_EXPORT AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  bool operator==(const AffineTransform&) const = default;
};

}  // namespace corvella::platform
