#pragma once
// Where a badge's centre lies on an icon: fractions of the icon's width and height from
// its top-left corner, x to the right and y downwards. The class keeps its established
// spelling.
//
// The presets' top pair has its x values the other way round from the bottom pair:
// topLeft centres the badge near the icon's right edge (0.9, 0.1) and topRight near its
// left edge (0.1, 0.1), while bottomLeft is (0.1, 0.9) and bottomRight (0.9, 0.9).
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"

namespace corvella {

struct CORVELLA_EXPORT HXBagdePosition {
  platform::Point point;

  HXBagdePosition() = default;
  HXBagdePosition(double x, double y) : point{x, y} {}

  static HXBagdePosition topLeft() { return {0.9, 0.1}; }
  static HXBagdePosition topRight() { return {0.1, 0.1}; }
  static HXBagdePosition bottomLeft() { return {0.1, 0.9}; }
  static HXBagdePosition bottomRight() { return {0.9, 0.9}; }

  bool operator==(const HXBagdePosition&) const = default;
};

}  // namespace corvella
