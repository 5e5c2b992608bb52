#include "core/paths/room_geometry.h"

// GCC 12 sees Boost 1.74's envelope state of a multi-polygon as maybe uninitialised; it is
// set before it is read. (Clang has no such warning.)
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/geometry.hpp>
#pragma GCC diagnostic pop
#include <cmath>

namespace CRCommon {
namespace {

namespace buffer = boost::geometry::strategy::buffer;

// Below this many metres a margin is not worth buffering for.
constexpr double kSmallestBufferDistance = 0.01;
// How far a mitred corner may reach, in multiples of the distance.
constexpr double kMiterLimit = 2.0;

template <typename Ring>
void populatePolygonRingUsingPath(Ring& ring, const Path& path, const LocalCoordinateSystem& frame) {
  ring.reserve(path.coordinates.size() + 1);
  for (const Coordinate& coordinate : path.coordinates) ring.push_back(frame.toMetric(coordinate));
  if (!path.coordinates.empty() && path.coordinates.back() != path.coordinates.front()) {
    ring.push_back(ring.front());
  }
}

}  // namespace

MetricPolygon metricPolygonFromCRPolygon(const Polygon& polygon, const LocalCoordinateSystem& frame) {
  MetricPolygon metric;
  populatePolygonRingUsingPath(metric.outer(), polygon.outerRing, frame);
  metric.inners().resize(polygon.innerRings.size());
  for (std::size_t i = 0; i < polygon.innerRings.size(); ++i) {
    populatePolygonRingUsingPath(metric.inners()[i], polygon.innerRings[i], frame);
  }
  return metric;
}

MetricMultiPolygon bufferPolygon(const MetricPolygon& polygon, double distance) {
  if (std::fabs(distance) >= kSmallestBufferDistance) {
    MetricMultiPolygon buffered;
    boost::geometry::buffer(polygon, buffered, buffer::distance_symmetric<double>(distance),
                            buffer::side_straight(), buffer::join_miter(kMiterLimit), buffer::end_flat(),
                            buffer::point_square());
    if (!buffered.empty()) return buffered;
  }
  return MetricMultiPolygon{polygon};
}

std::vector<BoundaryLine> linestringsFromPolygon(const MetricMultiPolygon& polygons) {
  std::vector<BoundaryLine> lines;
  for (const MetricPolygon& polygon : polygons) {
    lines.emplace_back(polygon.outer().begin(), polygon.outer().end());
    for (const auto& hole : polygon.inners()) lines.emplace_back(hole.begin(), hole.end());
  }
  return lines;
}

bool lineIntersectsPolygon(const MetricPoint& from, const MetricPoint& to,
                           const std::vector<BoundaryLine>& lines) {
  const boost::geometry::model::segment<MetricPoint> segment(from, to);
  for (const BoundaryLine& line : lines) {
    if (boost::geometry::intersects(segment, line)) return true;
  }
  return false;
}

}  // namespace CRCommon
