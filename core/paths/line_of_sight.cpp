#include "core/paths/line_of_sight.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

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
  constexpr double kLongest = std::numeric_limits<int32_t>::max();
  return mm < kLongest ? static_cast<int32_t>(mm) : std::numeric_limits<int32_t>::max();
}

MetricPoint along(const MetricPoint& from, const MetricPoint& to, double fraction) {
  return {from.x() + fraction * (to.x() - from.x()), from.y() + fraction * (to.y() - from.y())};
}

// The first place, at the given fractions of the way from `from` to `to`, that passes the test.
template <std::size_t Count, typename Test>
std::optional<MetricPoint> firstPlaceAlong(const MetricPoint& from, const MetricPoint& to,
                                           const double (&fractions)[Count], Test passes) {
  for (const double fraction : fractions) {
    const MetricPoint place = along(from, to, fraction);
    if (passes(place)) return place;
  }
  return std::nullopt;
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

  std::optional<MetricPoint> cut;
  std::optional<MetricPoint> moved;
  if (length(previousStart, corner) > kShortestCutEdgeMeter) {
    cut = firstPlaceAlong(previousStart, corner, kCutFractions, [&](const MetricPoint& place) {
      return !lineIntersectsPolygon(place, currentEnd, lines);
    });
    moved = firstPlaceAlong(
        cut.value_or(corner), currentEnd, kJunctionFractions,
        [&](const MetricPoint& place) { return !lineIntersectsPolygon(previousStart, place, lines); });
  }
  const MetricPoint junction = moved.value_or(cut.value_or(corner));

  // A corner that stays keeps its coordinate exactly, rather than its round trip through the frame.
  if (cut || moved) previous.v.position = frame.toCoordinate(junction);
  current.u.position = previous.v.position;
  previous.distance = millimetres(previousStart, junction);
  current.distance = millimetres(junction, currentEnd);
}

}  // namespace CRCommon
