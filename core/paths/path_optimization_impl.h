#pragma once
// Path optimisation inside rooms: every room segment's runs of alike edges are
// straightened by line of sight in a metric frame local to the room, keeping a margin
// from the walls and the obstacles. The margin's lines of recent rooms are shared by
// every instance (see MarginLinesCache); calls may run concurrently.
#include <vector>

#include "core/paths/path_optimization.h"

namespace CRCommon {

// The wall margin of optimizePath, and the one a negative or non-finite margin stands for.
inline constexpr float kDefaultMinWallDistanceMeter = 0.2f;

class PathOptimizationImpl final : public PathOptimization {
 public:
  std::vector<Edge> optimizePath(const std::vector<RoomPathSegment>& segments) override;
  std::vector<Edge> optimizePathEx(const std::vector<RoomPathSegment>& segments,
                                   PathOptimizationStrategy strategy, float minWallDistanceMeter) override;
};

}  // namespace CRCommon
