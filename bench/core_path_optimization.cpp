// Path optimisation as offline routing runs it once per route: a 20-edge route through an
// L-shaped room with an obstacle, straightened with the default strategy and margin, and
// by line of sight alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/paths/path_optimization.h"
#include "tests/core/paths/room_fixture.h"

namespace {

using namespace CRCommon;
using namespace CRCommon::testing;

// The L of the fixture with a 4 m x 4 m obstacle in its foot.
RoomPathSegment lShapedRoomWithObstacle() {
  Polygon room = lShapedRoom();
  room.innerRings.push_back(ring({{5, 3}, {5, 7}, {9, 7}, {9, 3}}));
  // Below the obstacle, along the foot, round the inner corner and up the arm in a zigzag.
  const std::vector<Metres> places = {
      {1, 5},   {2, 2},   {3, 1.5},  {4, 1},    {5, 1.2}, {6, 0.8}, {7, 1.1},
      {8, 0.9}, {9, 1.2}, {10, 1.5}, {11, 2.5}, {12, 4},  {13, 6},  {15, 7},
      {16, 9},  {17, 11}, {16, 14},  {17, 17},  {16, 20}, {17, 23}, {17, 27},
  };
  return RoomPathSegment{room, route(places)};
}

void BM_OptimizePath(benchmark::State& state) {
  const std::vector<RoomPathSegment> segments = {lShapedRoomWithObstacle()};
  const auto optimizer = PathOptimization::create();
  for (auto _ : state) benchmark::DoNotOptimize(optimizer->optimizePath(segments));
  state.counters["edges out"] = static_cast<double>(optimizer->optimizePath(segments).size());
}
BENCHMARK(BM_OptimizePath);

void BM_OptimizePathLineOfSightOnly(benchmark::State& state) {
  const std::vector<RoomPathSegment> segments = {lShapedRoomWithObstacle()};
  const auto optimizer = PathOptimization::create();
  const auto strategy = PathOptimizationStrategy::BASIC | PathOptimizationStrategy::LINE_OF_SIGHT;
  for (auto _ : state) benchmark::DoNotOptimize(optimizer->optimizePathEx(segments, strategy, 0.2f));
}
BENCHMARK(BM_OptimizePathLineOfSightOnly);

}  // namespace
