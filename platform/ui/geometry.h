#pragma once
// Sizes, rectangles and edge insets of the screen, in points. Points of the screen are
// MapPoints (x rightward, y downward).
#include "platform/mapkit/sphere_geometry.h"

namespace corvella::platform {

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  MapPoint origin;
  Size size;
  bool operator==(const Rect&) const = default;

  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  // Edges included.
  bool containsPoint(const MapPoint& p) const {
    return minX() <= p.x && p.x <= maxX() && minY() <= p.y && p.y <= maxY();
  }
};

// Distances kept free inside a rectangle's edges.
struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

}  // namespace corvella::platform
