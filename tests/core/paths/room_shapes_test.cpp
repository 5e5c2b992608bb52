// Line of sight and corner cutting in rooms that are not simple boxes, and the wall margin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/paths/path_optimization.h"
#include "tests/core/paths/path_expectations.h"
#include "tests/core/paths/room_fixture.h"

namespace {

using namespace CRCommon;
using namespace CRCommon::testing;

constexpr auto kLineOfSight = PathOptimizationStrategy::BASIC | PathOptimizationStrategy::LINE_OF_SIGHT;

std::vector<Edge> optimize(const RoomPathSegment& segment, PathOptimizationStrategy strategy = kLineOfSight,
                           float margin = 0.2f) {
  return PathOptimization::create()->optimizePathEx({segment}, strategy, margin);
}

// Whether the segment from a to b has a point in the closed box from low to high
// (clipping the segment's parameter range axis by axis).
bool segmentMeetsBox(Metres a, Metres b, Metres low, Metres high) {
  double enter = 0, leave = 1;
  const std::pair<double, double> axes[] = {{a.x, b.x}, {a.y, b.y}};
  const std::pair<double, double> bounds[] = {{low.x, high.x}, {low.y, high.y}};
  for (int k = 0; k < 2; ++k) {
    const auto [from, to] = axes[k];
    const auto [min, max] = bounds[k];
    if (from == to) {
      if (from < min || from > max) return false;
      continue;
    }
    const double t1 = (min - from) / (to - from);
    const double t2 = (max - from) / (to - from);
    enter = std::max(enter, std::min(t1, t2));
    leave = std::min(leave, std::max(t1, t2));
  }
  return enter <= leave;
}

TEST(PathOptimizationRooms, LShapedRoomKeepsItsCorner) {
  const std::vector<Edge> edges = route({{2, 5}, {8, 5}, {17, 5}, {17, 15}, {17, 25}});
  const std::vector<Edge> optimized = optimize({lShapedRoom(), edges});

  expectRouteThrough(optimized, {{2, 5}, {17, 5}, {17, 25}});
  EXPECT_EQ(optimized[0].v, edges[1].v);
  EXPECT_NEAR(optimized[0].distance, 15000, 1);
  EXPECT_NEAR(optimized[1].distance, 20000, 1);
  EXPECT_EQ(optimized[0].waittime, 1 + 2);
  EXPECT_EQ(optimized[1].waittime, 3 + 4);
}

TEST(PathOptimizationRooms, ObstacleIsRoutedAroundWithItsMargin) {
  // Below the obstacle from west to east.
  const std::vector<Edge> edges =
      route({{2, 5}, {3, 2}, {4, 1}, {6, 1}, {10, 1}, {14, 1}, {16, 1}, {17, 2}, {18, 5}});
  expectRouteThrough(optimize({roomWithObstacle(), edges}), {{2, 5}, {10, 1}, {18, 5}});

  // With the corner cut as well, no edge comes near the obstacle's grown outline.
  const std::vector<Edge> cut = PathOptimization::create()->optimizePath({{roomWithObstacle(), edges}});
  ASSERT_FALSE(cut.empty());
  EXPECT_LT(cut.size(), edges.size());
  EXPECT_EQ(cut.front().u, edges.front().u);
  EXPECT_EQ(cut.back().v, edges.back().v);
  EXPECT_EQ(totalWaitTime(cut), totalWaitTime(edges));
  for (std::size_t i = 0; i < cut.size(); ++i) {
    if (i > 0) {
      EXPECT_EQ(cut[i].u.position, cut[i - 1].v.position);
    }
    EXPECT_FALSE(
        segmentMeetsBox(metresOf(cut[i].u.position), metresOf(cut[i].v.position), {7.8, 2.8}, {12.2, 7.2}))
        << "edge " << i;
  }

  // An edge starting within the obstacle's margin sees nothing beyond that margin.
  const std::vector<Edge> fromTheObstacle = route({{7.9, 5}, {5, 5}, {3, 5}});
  EXPECT_EQ(optimize({roomWithObstacle(), fromTheObstacle}), fromTheObstacle);
}

TEST(PathOptimizationRooms, RoomNarrowerThanTwiceTheMarginKeepsItsOwnWalls) {
  // A corridor 0.3 m wide, bent at a right angle: shrunk by 0.2 m nothing would be left.
  const Polygon corridor{ring({{0, 0}, {10, 0}, {10, 10}, {9.7, 10}, {9.7, 0.3}, {0, 0.3}}), {}};
  const std::vector<Edge> edges = route({{0.5, 0.15}, {5, 0.15}, {9.85, 0.15}, {9.85, 5}, {9.85, 9.5}});

  expectRouteThrough(optimize({corridor, edges}), {{0.5, 0.15}, {9.85, 0.15}, {9.85, 9.5}});
}

TEST(PathOptimizationRooms, WallMargin) {
  // The last node is 0.1 m from the east wall.
  const std::vector<Metres> places = {{1, 5}, {5, 5}, {9.9, 5}};
  const std::vector<Metres> kept = places;
  const std::vector<Metres> straight = {{1, 5}, {9.9, 5}};
  const std::pair<float, std::vector<Metres>> cases[] = {
      {0.2f, kept},
      {0.15f, kept},
      {-1.0f, kept},  // negative: the default 0.2 m
      {std::numeric_limits<float>::quiet_NaN(), kept},
      {std::numeric_limits<float>::infinity(), kept},
      {0.0f, straight},
      {0.005f, straight},  // too small to buffer
  };
  for (const auto& [margin, expected] : cases) {
    SCOPED_TRACE(margin);
    expectRouteThrough(optimize({squareRoom(), route(places)}, kLineOfSight, margin), expected);
  }
}

TEST(PathOptimizationRooms, EachOutlineKeepsItsOwnMarginWhenRoomsComeBack) {
  // The same walk, 0.1 m from the square room's east wall; a room twice as wide from the
  // same corner has no wall there. Rooms worked on before must not lend their margins.
  const std::vector<Metres> places = {{1, 5}, {5, 5}, {9.9, 5}};
  const Polygon wide{ring({{0, 0}, {20, 0}, {20, 10}, {0, 10}}), {}};
  const std::vector<Metres> kept = places;
  const std::vector<Metres> straight = {{1, 5}, {9.9, 5}};
  const std::pair<Polygon, std::vector<Metres>> rounds[] = {
      {squareRoom(), kept}, {wide, straight}, {squareRoom(), kept}, {wide, straight}};
  for (const auto& [room, expected] : rounds) expectRouteThrough(optimize({room, route(places)}), expected);
}

TEST(PathOptimizationRooms, PreventOvershootCutsTheCornerBetweenKeptEdges) {
  struct Case {
    std::string name;
    Metres start, corner, end, junction;
  };
  const Case cases[] = {
      // Along a 10 m edge in the L's foot, then up its arm: from 7.5 m along the edge a
      // quarter of the way towards the end.
      {"three quarters, then a quarter", {8, 2}, {18, 2}, {17, 28}, {15.5 + 0.25 * 1.5, 2 + 0.25 * 26}},
      // From three quarters the end is behind the inner corner; from 87 % it is in sight,
      // but no junction beyond it is in sight of the start.
      {"87 %, then no further", {2, 9}, {18, 9}, {16, 28}, {2 + 0.87 * 16, 9}},
      {"edge of 1 m or less", {12.51, 8}, {13.5, 8}, {17, 28}, {13.5, 8}},
  };
  const std::shared_ptr<PathOptimization> optimizer = PathOptimization::create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Edge> edges = route({c.start, c.corner, c.end});
    const std::vector<Edge> optimized = optimizer->optimizePath({{lShapedRoom(), edges}});

    expectRouteThrough(optimized, {c.start, c.junction, c.end});
    ASSERT_EQ(optimized.size(), 2u);
    EXPECT_NEAR(optimized[0].distance, millimetresBetween(c.start, c.junction), 1);
    EXPECT_NEAR(optimized[1].distance, millimetresBetween(c.junction, c.end), 1);
    // Only the junction's place changes.
    Edge unmoved = optimized[0];
    unmoved.v.position = edges[0].v.position;
    unmoved.distance = edges[0].distance;
    EXPECT_EQ(unmoved, edges[0]);
    EXPECT_EQ(optimized, optimizer->optimizePathEx({{lShapedRoom(), edges}},
                                                   static_cast<PathOptimizationStrategy>(6), 0.2f));
  }
  // A corner that does not move keeps its coordinate exactly.
  const std::vector<Edge> shortEdge = route({{12.51, 8}, {13.5, 8}, {17, 28}});
  EXPECT_EQ(optimizer->optimizePath({{lShapedRoom(), shortEdge}})[1].u, shortEdge[1].u);
}

}  // namespace
