#pragma once
// An outline of straight lines to fill or stroke: subpaths, each begun by a move and
// closed or left open.
#include <vector>

#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"

namespace corvella::platform {

class CORVELLA_EXPORT DrawingPath {
 public:
  enum class Step { Move, Line, Close };
  struct Element {
    Step step;
    Point point;  // not used by Close
  };

  // Begins a subpath at `point`.
  void moveTo(const Point& point) { elements_.push_back({Step::Move, point}); }
  // A line from the current point; without one, begins a subpath at `point`.
  void lineTo(const Point& point) { elements_.push_back({Step::Line, point}); }
  // A line back to the start of the current subpath, which ends it.
  void closeSubpath() { elements_.push_back({Step::Close, {}}); }
  // A subpath through the points in order, closed or open (nothing for an empty list).
  void addPolygon(const std::vector<Point>& points) { addPoints(points, true); }
  void addPolyline(const std::vector<Point>& points) { addPoints(points, false); }

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }

 private:
  void addPoints(const std::vector<Point>& points, bool closed);

  std::vector<Element> elements_;
};

}  // namespace corvella::platform
