#pragma once
// Checks on optimised routes, in the metres of the room fixture.
#include <gtest/gtest.h>

#include <numeric>
#include <ostream>
#include <vector>

#include "tests/core/paths/room_fixture.h"

namespace CRCommon {

// Edges in failure messages: the ends' node ids and places, the distance and the wait time.
inline void PrintTo(const Edge& edge, std::ostream* out) {
  *out << "{" << edge.u.nodeId << " (" << edge.u.position.lat << ", " << edge.u.position.lng << ") -> "
       << edge.v.nodeId << " (" << edge.v.position.lat << ", " << edge.v.position.lng << "), "
       << edge.distance << " mm, " << edge.waittime << " s}";
}

}  // namespace CRCommon

namespace CRCommon::testing {

// Within a micrometre: the frame's round trip loses far less.
inline constexpr double kPlaceTolerance = 1e-6;

// The edges form one line through `places`: each edge starts exactly where the one
// before ends, the first starts at places[0] and edge i ends at places[i + 1].
inline void expectRouteThrough(const std::vector<Edge>& edges, const std::vector<Metres>& places) {
  ASSERT_EQ(edges.size() + 1, places.size());
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (i > 0) {
      EXPECT_EQ(edges[i].u.position, edges[i - 1].v.position) << "edge " << i << " is not joined";
    }
    const Metres start = metresOf(edges[i].u.position);
    const Metres end = metresOf(edges[i].v.position);
    EXPECT_NEAR(start.x, places[i].x, kPlaceTolerance) << "start of edge " << i;
    EXPECT_NEAR(start.y, places[i].y, kPlaceTolerance) << "start of edge " << i;
    EXPECT_NEAR(end.x, places[i + 1].x, kPlaceTolerance) << "end of edge " << i;
    EXPECT_NEAR(end.y, places[i + 1].y, kPlaceTolerance) << "end of edge " << i;
  }
}

inline int64_t totalWaitTime(const std::vector<Edge>& edges) {
  return std::accumulate(edges.begin(), edges.end(), int64_t{0},
                         [](int64_t sum, const Edge& edge) { return sum + edge.waittime; });
}

}  // namespace CRCommon::testing
