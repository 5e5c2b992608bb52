/*
 * Sends routes through rooms to the optimiser and checks which edges it merges and which it leaves
 * alone. A merged edge runs straight from the first node of its run to the last and carries the
 * summed wait times, while edges that cannot merge must come back as they went in. The cases cover
 * nodes and attributes that end a run, the margin along walls, segments that are not optimised at
 * all, malformed geometry and parallel calls. Tests either use the local helper, which makes a new
 * optimiser per call and passes strategy and margin explicitly, or call the optimiser with its own
 * defaults.
 */
#include "core/paths/path_optimization.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/paths/path_expectations.h"
#include "tests/core/paths/room_fixture.h"

namespace {

using namespace CRCommon;
using namespace CRCommon::testing;

constexpr auto kLineOfSight = PathOptimizationStrategy::BASIC | PathOptimizationStrategy::LINE_OF_SIGHT;
// Adds one flag to the set above, so the same route can be run with and without it.
constexpr auto kSeparateOutside = kLineOfSight | PathOptimizationStrategy::SEPARATE_OUTSIDE_ON_VENUE;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A zigzag through the square room, every node well inside the wall margin.
const std::vector<Metres> kZigzag = {{1, 1}, {3, 4}, {5, 2}, {7, 6}, {9, 9}};

std::vector<Edge> optimize(const std::vector<RoomPathSegment>& segments,
                           PathOptimizationStrategy strategy = kLineOfSight, float margin = 0.2f) {
  return PathOptimization::create()->optimizePathEx(segments, strategy, margin);
}

TEST(PathOptimization, ConvexRoomRunBecomesOneStraightEdgeKeepingEveryWaitTime) {
  const std::vector<Edge> edges = route(kZigzag);
  const std::vector<Edge> optimized = PathOptimization::create()->optimizePath({{squareRoom(), edges}});

  ASSERT_EQ(optimized.size(), 1u);
  const Edge& edge = optimized[0];
  EXPECT_EQ(edge.u, edges.front().u);
  EXPECT_EQ(edge.v, edges.back().v);  // the whole node: place, floor, id and permission
  EXPECT_EQ(edge.highwayType, HighwayType::FOOTWAY);
  // From (1, 1) to (9, 9) is 8 * sqrt(2), about 11.314 m or 11314 mm. The input edges each carry a
  // distance of 1, so the value has to come from the places and not from a sum.
  EXPECT_NEAR(edge.distance, millimetresBetween(kZigzag.front(), kZigzag.back()), 1);
  // 1 + 2 + 3 + 4: the edges between the first and the last are not lost.
  EXPECT_EQ(edge.waittime, 10);
}

TEST(PathOptimization, NodeThatForbidsOptimisationStaysInTheRoute) {
  std::vector<Edge> edges = route(kZigzag);
  // Each edge holds its own copies of its end nodes, so the shared node has to be marked in both:
  // as the start of edge 2 and as the end of edge 1.
  edges[2].u.allowPathOptimization = false;  // the node at (5, 2)
  edges[1].v.allowPathOptimization = false;

  const std::vector<Edge> optimized = optimize({{squareRoom(), edges}});

  expectRouteThrough(optimized, {{1, 1}, {5, 2}, {9, 9}});
  ASSERT_EQ(optimized.size(), 2u);
  EXPECT_EQ(optimized[0].v, edges[1].v);
  EXPECT_EQ(optimized[1].u, edges[2].u);
  EXPECT_EQ(optimized[0].waittime, 1 + 2);
  EXPECT_EQ(optimized[1].waittime, 3 + 4);
}

TEST(PathOptimization, RunsBreakWhereWayTypeContextOrFloorChange) {
  // `change` edits a fresh zigzag route before it is optimised, and `expected` lists the places
  // that must remain as nodes afterwards.
  struct Case {
    std::string name;
    std::function<void(std::vector<Edge>&)> change;
    PathOptimizationStrategy strategy;
    std::vector<Metres> expected;
  };
  // Changes edges 2 and 3 and leaves 0 and 1, which puts the break at the third node, (5, 2). The
  // returned lambda holds `change` by copy because it outlives the parameter.
  const auto fromThirdEdge = [](std::function<void(Edge&)> change) {
    return [change](std::vector<Edge>& edges) {
      for (std::size_t i = 2; i < edges.size(); ++i) change(edges[i]);
    };
  };
  const auto everyEdge = [](std::function<void(Edge&)> change) {
    return [change](std::vector<Edge>& edges) {
      for (Edge& edge : edges) change(edge);
    };
  };
  const std::vector<Metres> splitAtThirdNode = {{1, 1}, {5, 2}, {9, 9}};
  const Case cases[] = {
      {"way type", fromThirdEdge([](Edge& e) { e.highwayType = HighwayType::RAMP; }), kLineOfSight,
       splitAtThirdNode},
      {"context", fromThirdEdge([](Edge& e) { e.context = "lobby"; }), kLineOfSight, splitAtThirdNode},
      {"floor",
       [](std::vector<Edge>& edges) {
         // Edge 1 now starts on one floor and ends on another. It is still expected to merge with
         // edge 0, and the break comes after it, at (5, 2).
         edges[1].v.altitude = 1;
         for (std::size_t i = 2; i < edges.size(); ++i) edges[i].u.altitude = edges[i].v.altitude = 1;
       },
       kLineOfSight, splitAtThirdNode},
      {"floor not a number",
       everyEdge([](Edge& e) { e.u.altitude = e.v.altitude = static_cast<float>(kNaN); }), kLineOfSight,
       kZigzag},
      {"outside on venue, kept apart", everyEdge([](Edge& e) { e.context = "OutsideOnVenue"; }),
       kSeparateOutside, kZigzag},
      {"outside on venue after indoor edges, kept apart",
       fromThirdEdge([](Edge& e) { e.context = "OutsideOnVenue"; }),
       kSeparateOutside,
       {{1, 1}, {5, 2}, {7, 6}, {9, 9}}},
      {"outside on venue without the flag",
       everyEdge([](Edge& e) { e.context = "OutsideOnVenue"; }),
       kLineOfSight,
       {{1, 1}, {9, 9}}},
      {"other contexts with the flag",
       everyEdge([](Edge& e) { e.context = "Outside"; }),
       kSeparateOutside,
       {{1, 1}, {9, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Edge> edges = route(kZigzag);
    c.change(edges);
    const std::vector<Edge> optimized = optimize({{squareRoom(), edges}}, c.strategy);
    expectRouteThrough(optimized, c.expected);
    // Holds for every case, merged or not: wait time may move to another edge but must not be
    // lost.
    EXPECT_EQ(totalWaitTime(optimized), totalWaitTime(edges));
    // As many places as in the input means no merge took place. The distance is compared instead
    // of the whole edge, since an altitude that is not a number never equals itself.
    if (c.expected.size() == kZigzag.size()) {  // nothing merged: every edge untouched
      for (const Edge& edge : optimized) EXPECT_EQ(edge.distance, 1);
    }
  }
}

TEST(PathOptimization, EdgeCrossingTheWallMarginIsNotAbsorbed) {
  // Leaving through a door in the east wall: the door edge stays.
  const std::vector<Edge> leaving = route({{2, 5}, {5, 5}, {8, 5}, {10, 5}});
  const std::vector<Edge> optimized = optimize({{squareRoom(), leaving}});
  expectRouteThrough(optimized, {{2, 5}, {8, 5}, {10, 5}});
  // The run from x = 2 to x = 8 is measured anew as 6 m, while the door edge after it must equal
  // its input in every compared field.
  EXPECT_EQ(optimized[0].distance, 6000);
  EXPECT_EQ(optimized[1], leaving.back());

  // The straight line from (5, 5) to (9.7, 6) is clear, but the last edge itself comes
  // back into the room through the margin.
  const std::vector<Edge> alongTheWall = route({{5, 5}, {9.9, 5}, {9.7, 6}});
  // With the wall at x = 10 and a margin of 0.2, x = 9.9 lies within the margin and 9.7 does not.
  // So a check of the direct line alone would wrongly merge the two edges.
  EXPECT_EQ(optimize({{squareRoom(), alongTheWall}}), alongTheWall);
}

TEST(PathOptimization, SegmentsOutsideRoomsOrTooShortPassUnchangedInOrder) {
  const std::vector<Edge> outside = route({{-5, -5}, {-3, -8}, {-1, -5}});
  const std::vector<Edge> single = route({{1, 1}, {2, 2}});
  const std::vector<Edge> inside = route(kZigzag);
  const std::vector<Edge> optimized = optimize({
      {Polygon{}, outside},
      {squareRoom(), single},
      {squareRoom(), {}},
      {squareRoom(), inside},
      {Polygon{{}, {ring({{1, 1}, {2, 1}, {2, 2}})}}, inside},  // no outer ring: holes do not matter
  });

  // The result has 2 + 1 + 0 + 1 + 4 = 8 edges: two outside, the single one, none for the empty
  // path, one merged, and the four of the room without an outer ring.
  std::vector<Edge> expected = outside;
  expected.push_back(single[0]);
  // Optimised on its own here, so the comparison also shows that neighbouring segments do not
  // affect the result.
  expected.push_back(optimize({{squareRoom(), inside}}).at(0));
  expected.insert(expected.end(), inside.begin(), inside.end());
  EXPECT_EQ(optimized, expected);
}

TEST(PathOptimization, MalformedSegmentComesBackUnchangedAndTheOthersAreOptimised) {
  // `spoil` damages one part of an otherwise good segment, either the room's rings or a node of
  // the path.
  struct Case {
    std::string name;
    std::function<void(RoomPathSegment&)> spoil;
  };
  const Case cases[] = {
      {"empty hole", [](RoomPathSegment& s) { s.room.innerRings.push_back(Path{}); }},
      {"outer ring of one node", [](RoomPathSegment& s) { s.room.outerRing.coordinates.resize(1); }},
      {"outer ring of two nodes", [](RoomPathSegment& s) { s.room.outerRing.coordinates.resize(2); }},
      {"hole of one node",
       [](RoomPathSegment& s) {
         s.room.innerRings.push_back(ring({{4, 4}}));
       }},
      {"latitude not a number in the ring",
       [](RoomPathSegment& s) { s.room.outerRing.coordinates[2].lat = kNaN; }},
      {"first ring coordinate not a number",
       [](RoomPathSegment& s) { s.room.outerRing.coordinates[0].lng = kNaN; }},
      {"infinite hole",
       [](RoomPathSegment& s) {
         s.room.innerRings.push_back(ring({{4, 4}, {4, kInf}, {5, 5}}));
       }},
      {"edge node at infinity", [](RoomPathSegment& s) { s.path[2].v.position.lng = kInf; }},
      {"edge node not a number", [](RoomPathSegment& s) { s.path[0].u.position.lat = kNaN; }},
      {"edge node beyond the frame's range", [](RoomPathSegment& s) { s.path[1].u.position.lng = 1e308; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomPathSegment spoiled{squareRoom(), route(kZigzag)};
    c.spoil(spoiled);
    const std::vector<Edge> optimized = optimize({spoiled, {squareRoom(), route(kZigzag)}});

    // Four untouched edges and one merged edge make five. A mismatch is recorded and the loop goes
    // on, so the other cases still run and the indexing below stays within bounds.
    if (optimized.size() != spoiled.path.size() + 1) {
      ADD_FAILURE() << optimized.size() << " edges";
      continue;
    }
    for (std::size_t i = 0; i < spoiled.path.size(); ++i) {
      // Compared field by field where not-a-number makes == false.
      EXPECT_EQ(optimized[i].u.nodeId, spoiled.path[i].u.nodeId);
      EXPECT_EQ(optimized[i].distance, spoiled.path[i].distance);
    }
    // The good segment comes second, so its single edge proves that the spoiled one before it did
    // not stop the work.
    expectRouteThrough({optimized.back()}, {kZigzag.front(), kZigzag.back()});
  }
}

TEST(PathOptimization, ConcurrentCallsOnOneOptimiserAgree) {
  const std::vector<RoomPathSegment> segments = {
      {lShapedRoom(), route({{2, 5}, {8, 5}, {17, 5}, {17, 15}, {17, 25}})},
      {roomWithObstacle(), route({{2, 5}, {4, 1}, {10, 1}, {16, 1}, {18, 5}})},
      {squareRoom(), route(kZigzag)},
  };
  // One instance is shared by all threads, unlike in the helper, which creates one per call. The
  // reference result is computed before any thread starts.
  const std::shared_ptr<PathOptimization> optimizer = PathOptimization::create();
  const std::vector<Edge> expected = optimizer->optimizePath(segments);

  constexpr int kThreads = 4;
  constexpr int kRounds = 20;
  // Each thread writes only its own element, so no lock is needed. With vector<bool> neighbouring
  // elements could share a byte and the writes would race.
  std::vector<int> agreeing(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by copy because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round)
        agreeing[t] += optimizer->optimizePath(segments) == expected;
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Read only after the joins; each thread must have matched the reference in all 20 rounds.
  EXPECT_EQ(agreeing, std::vector<int>(kThreads, kRounds));
}

}  // namespace
