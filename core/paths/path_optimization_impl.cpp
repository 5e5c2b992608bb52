#include "core/paths/path_optimization_impl.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>

#include "core/paths/line_of_sight.h"
#include "core/paths/local_coordinate_system.h"
#include "core/paths/room_geometry.h"
#include "platform/foundation/mutex.h"

namespace CRCommon {
namespace {

// The context of edges that SEPARATE_OUTSIDE_ON_VENUE keeps apart.
constexpr std::string_view kOutsideOnVenueContext = "OutsideOnVenue";
// The fewest coordinates a ring of a room's outline needs to enclose anything.
constexpr std::size_t kFewestRingCoordinates = 3;

// The margin's boundary lines of the rooms worked on lately, by outline and margin: routes
// through a venue pass the same rooms again and again, and growing or shrinking an
// outline is the costly part of a room's stretch. Safe from any thread.
class MarginLinesCache {
 public:
  using Lines = std::shared_ptr<const std::vector<BoundaryLine>>;

  static MarginLinesCache& shared() {
    static MarginLinesCache cache;
    return cache;
  }

  // The lines of the room's outline in the frame, shrunk by the margin.
  Lines linesOf(const Polygon& outline, const MetricPolygon& room, double margin) {
    const std::size_t key = keyOf(outline, margin);
    {
      corvella::platform::MutexLock lock(mutex_);
      const auto [first, last] = kept_.equal_range(key);
      for (auto entry = first; entry != last; ++entry) {
        if (entry->second.margin == margin && entry->second.outline == outline) return entry->second.lines;
      }
    }
    Lines lines = std::make_shared<const std::vector<BoundaryLine>>(
        linestringsFromPolygon(bufferPolygon(room, margin)));
    corvella::platform::MutexLock lock(mutex_);
    if (kept_.size() >= kMostRoomsKept) kept_.clear();
    kept_.emplace(key, Entry{outline, margin, lines});
    return lines;
  }

 private:
  static constexpr std::size_t kMostRoomsKept = 1024;

  struct Entry {
    Polygon outline;
    double margin;
    Lines lines;
  };

  static std::size_t keyOf(const Polygon& outline, double margin) {
    std::size_t key = std::hash<double>()(margin);
    const auto mix = [&key](double value) {
      key = (key ^ std::bit_cast<std::uint64_t>(value)) * 0x100000001b3ULL;
    };
    const auto mixRing = [&mix](const Path& ring) {
      mix(static_cast<double>(ring.coordinates.size()));
      for (const Coordinate& c : ring.coordinates) {
        mix(c.lat);
        mix(c.lng);
      }
    };
    mixRing(outline.outerRing);
    for (const Path& hole : outline.innerRings) mixRing(hole);
    return key;
  }

  corvella::platform::Mutex mutex_;  // kept_
  std::unordered_multimap<std::size_t, Entry> kept_ CORVELLA_GUARDED_BY(mutex_);
};

// A room as the line-of-sight tests see it: its frame and its margin's boundary lines.
struct RoomInFrame {
  const LocalCoordinateSystem& frame;
  const std::vector<BoundaryLine>& lines;
};

bool isFinite(const MetricPoint& point) { return std::isfinite(point.x()) && std::isfinite(point.y()); }

// Whether the segment can be worked on: every ring of the room holds enough coordinates,
// and every point of the room and of the edges has a finite place in the frame.
bool isWellFormed(const RoomPathSegment& segment, const MetricPolygon& room,
                  const LocalCoordinateSystem& frame) {
  if (segment.room.outerRing.coordinates.size() < kFewestRingCoordinates) return false;
  for (const Path& hole : segment.room.innerRings) {
    if (hole.coordinates.size() < kFewestRingCoordinates) return false;
  }
  for (const MetricPoint& point : room.outer()) {
    if (!isFinite(point)) return false;
  }
  for (const auto& hole : room.inners()) {
    for (const MetricPoint& point : hole) {
      if (!isFinite(point)) return false;
    }
  }
  for (const Edge& edge : segment.path) {
    if (!isFinite(frame.toMetric(edge.u.position)) || !isFinite(frame.toMetric(edge.v.position))) {
      return false;
    }
  }
  return true;
}

// Whether `candidate` continues the run that `first` starts.
bool joinsRun(const Edge& first, const Edge& candidate, PathOptimizationStrategy strategy) {
  if (candidate.highwayType != first.highwayType) return false;
  if (candidate.u.altitude != first.v.altitude) return false;
  if (!candidate.u.allowPathOptimization) return false;
  if (candidate.context != first.context) return false;
  if (hasFlags(strategy, PathOptimizationStrategy::SEPARATE_OUTSIDE_ON_VENUE) &&
      (first.context == kOutsideOnVenueContext || candidate.context == kOutsideOnVenueContext)) {
    return false;
  }
  return true;
}

// Appends the run straightened: each edge is absorbed into the last kept edge while the
// line of sight allows, else kept (with its corner cut on PREVENT_OVERSHOOT).
void optimizeRun(std::span<const Edge> run, const RoomInFrame& room, PathOptimizationStrategy strategy,
                 std::vector<Edge>& output) {
  output.push_back(run.front());
  for (std::size_t i = 1; i < run.size(); ++i) {
    if (mergeEdgesOnLineOfSight(output.back(), run.subspan(i), room.lines, room.frame)) return;
    // For the run's last edge the test above was this very test.
    const bool isLast = i + 1 == run.size();
    if (!isLast && mergeEdgesOnLineOfSight(output.back(), run.subspan(i, 1), room.lines, room.frame)) {
      continue;
    }
    output.push_back(run[i]);
    if (hasFlags(strategy, PathOptimizationStrategy::PREVENT_OVERSHOOT)) {
      preventOvershoot(output[output.size() - 1], output[output.size() - 2], room.lines, room.frame);
    }
  }
}

void optimizePathSegment(const RoomPathSegment& segment, const LocalCoordinateSystem& frame,
                         std::vector<Edge>& output, float minWallDistance,
                         PathOptimizationStrategy strategy) {
  const std::vector<Edge>& edges = segment.path;
  const auto appendUnchanged = [&] { output.insert(output.end(), edges.begin(), edges.end()); };
  if (edges.size() < 2) return appendUnchanged();
  const MetricPolygon room = metricPolygonFromCRPolygon(segment.room, frame);
  if (!isWellFormed(segment, room, frame)) return appendUnchanged();
  const MarginLinesCache::Lines lines = MarginLinesCache::shared().linesOf(
      segment.room, room, -std::fabs(static_cast<double>(minWallDistance)));
  const RoomInFrame roomInFrame{frame, *lines};

  std::size_t runStart = 0;
  for (std::size_t i = 1; i <= edges.size(); ++i) {
    if (i < edges.size() && joinsRun(edges[runStart], edges[i], strategy)) continue;
    optimizeRun(std::span(edges).subspan(runStart, i - runStart), roomInFrame, strategy, output);
    runStart = i;
  }
}

}  // namespace

std::shared_ptr<PathOptimization> PathOptimization::create() {
  return std::make_shared<PathOptimizationImpl>();
}

std::vector<Edge> PathOptimizationImpl::optimizePath(const std::vector<RoomPathSegment>& segments) {
  return optimizePathEx(segments, kDefaultPathOptimizationStrategy, kDefaultMinWallDistanceMeter);
}

std::vector<Edge> PathOptimizationImpl::optimizePathEx(const std::vector<RoomPathSegment>& segments,
                                                       PathOptimizationStrategy strategy,
                                                       float minWallDistanceMeter) {
  if (!std::isfinite(minWallDistanceMeter) || minWallDistanceMeter < 0) {
    minWallDistanceMeter = kDefaultMinWallDistanceMeter;
  }
  std::vector<Edge> output;
  for (const RoomPathSegment& segment : segments) {
    if (segment.room.outerRing.coordinates.empty()) {
      output.insert(output.end(), segment.path.begin(), segment.path.end());
      continue;
    }
    const LocalCoordinateSystem frame(segment.room.outerRing.coordinates.front());
    optimizePathSegment(segment, frame, output, minWallDistanceMeter, strategy);
  }
  return output;
}

}  // namespace CRCommon
