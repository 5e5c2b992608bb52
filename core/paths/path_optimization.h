#pragma once
// Straightening of a route's stretches inside rooms.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/records/room_path_records.h"

namespace CRCommon {

// A set of flags. Only PREVENT_OVERSHOOT and SEPARATE_OUTSIDE_ON_VENUE change what the
// optimisation does; line-of-sight merging always runs, so BASIC and LINE_OF_SIGHT are
// accepted without an effect of their own.
enum class PathOptimizationStrategy : uint32_t {
  BASIC = 1,
  LINE_OF_SIGHT = 2,
  PREVENT_OVERSHOOT = 4,          // cut the corner between two consecutive kept edges of a room
  SEPARATE_OUTSIDE_ON_VENUE = 8,  // never merge an edge whose context is "OutsideOnVenue"
};

constexpr PathOptimizationStrategy operator|(PathOptimizationStrategy a, PathOptimizationStrategy b) {
  return static_cast<PathOptimizationStrategy>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// Whether every flag of `flags` is set in `strategy`.
constexpr bool hasFlags(PathOptimizationStrategy strategy, PathOptimizationStrategy flags) {
  return (static_cast<uint32_t>(strategy) & static_cast<uint32_t>(flags)) == static_cast<uint32_t>(flags);
}

// The strategy optimizePath uses.
inline constexpr PathOptimizationStrategy kDefaultPathOptimizationStrategy =
    PathOptimizationStrategy::LINE_OF_SIGHT | PathOptimizationStrategy::PREVENT_OVERSHOOT;

class PathOptimization {
 public:
  virtual ~PathOptimization() = default;

  // The route's edges after optimisation with kDefaultPathOptimizationStrategy.
  virtual std::vector<Edge> optimizePath(const std::vector<RoomPathSegment>& segments) = 0;

  // The route's edges after optimisation with the given strategy, keeping at least
  // minWallDistanceMeter away from the rooms' walls.
  virtual std::vector<Edge> optimizePathEx(const std::vector<RoomPathSegment>& segments,
                                           PathOptimizationStrategy strategy, float minWallDistanceMeter) = 0;

  // A new optimiser.
  static std::shared_ptr<PathOptimization> create();
};

}  // namespace CRCommon
