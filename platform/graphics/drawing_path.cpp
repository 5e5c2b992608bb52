#include "platform/graphics/drawing_path.h"

namespace corvella::platform {

void DrawingPath::addPolygon(const std::vector<Point>& points) {
  if (points.empty()) return;
  moveTo(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) lineTo(points[i]);
  closeSubpath();
}

}  // namespace corvella::platform
