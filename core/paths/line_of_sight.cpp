#include "core/paths/line_of_sight.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace CRCommon {
namespace {

// A previous edge this long or shorter keeps its corner.
constexpr double kShortestCutEdgeMeter = 1.0;
// Where the corner is cut along the previous edge, in order of preference.
constexpr double kCutFractions[] = {0.75, 0.87};
// How far the junction moves from the cut towards the current edge's end, in order of preference.
constexpr double kJunctionFractions[] = {0.25, 0.12};

double length(const MetricPoint& from, const MetricPoint& to) {
  const double dx = to.x() - from.x();
  const double dy = to.y() - from.y();
  return std::sqrt(dx * dx + dy * dy);
}

// The straight length in whole millimetres, truncated; lengths beyond the range saturate.
int32_t millimetres(const MetricPoint& from, const MetricPoint& to) {
  const double mm = length(from, to) * 1000.0;
  if (!(mm < static_cast<double>(std::numeric_limits<int32_t>::max())))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(mm);
}

MetricPoint along(const MetricPoint& from, const MetricPoint& to, double fraction) {
  return {from.x() + fraction * (to.x() - from.x()), from.y() + fraction * (to.y() - from.y())};
}

int32_t addWaitTimes(int32_t a, int32_t b) {
  const int64_t sum = int64_t{a} + int64_t{b};
  return static_cast<int32_t>(
      std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

bool mergeEdgesOnLineOfSight(Edge& kept, std::span<const Edge> absorbed,
                             const std::vector<BoundaryLine>& lines, const LocalCoordinateSystem& frame) {
  const Edge& last = absorbed.back();
  const MetricPoint start = frame.toMetric(kept.u.position);
  const MetricPoint lastStart = frame.toMetric(last.u.position);
  const MetricPoint end = frame.toMetric(last.v.position);
  if (lineIntersectsPolygon(start, end, lines) || lineIntersectsPolygon(lastStart, end, lines)) return false;
  kept.v = last.v;
  for (const Edge& edge : absorbed) kept.waittime = addWaitTimes(kept.waittime, edge.waittime);
  kept.distance = millimetres(start, end);
  return true;
}

void preventOvershoot(Edge& current, Edge& previous, const std::vector<BoundaryLine>& lines,
                      const LocalCoordinateSystem& frame) {
  const MetricPoint previousStart = frame.toMetric(previous.u.position);
  const MetricPoint corner = frame.toMetric(previous.v.position);
  const MetricPoint currentEnd = frame.toMetric(current.v.position);

  MetricPoint junction = corner;
  bool moved = false;
  if (length(previousStart, corner) > kShortestCutEdgeMeter) {
    MetricPoint cut = corner;
    for (const double fraction : kCutFractions) {
      const MetricPoint candidate = along(previousStart, corner, fraction);
      if (!lineIntersectsPolygon(candidate, currentEnd, lines)) {
        cut = candidate;
        moved = true;
        break;
      }
    }
    junction = cut;
    for (const double fraction : kJunctionFractions) {
      const MetricPoint candidate = along(cut, currentEnd, fraction);
      if (!lineIntersectsPolygon(previousStart, candidate, lines)) {
        junction = candidate;
        moved = true;
        break;
      }
    }
  }

  // A corner that stays keeps its coordinate exactly, rather than its round trip through the frame.
  if (moved) previous.v.position = frame.toCoordinate(junction);
  current.u.position = previous.v.position;
  previous.distance = millimetres(previousStart, junction);
  current.distance = millimetres(junction, currentEnd);
}

}  // namespace CRCommon
