/*
 * Turns a list of points into one move, lines in order and, for polygons, a close.
 */
#include "platform/graphics/drawing_path.h"

namespace corvella::platform {

void DrawingPath::addPoints(const std::vector<Point>& points, bool closed) {
  if (points.empty()) return;
  moveTo(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) lineTo(points[i]);
  if (closed) closeSubpath();
}

}  // namespace corvella::platform
