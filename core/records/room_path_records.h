#pragma once
// Route records that path optimisation works on: nodes, edges and the stretches of a
// route inside one room.
#include <cstdint>
#include <string>
#include <vector>

#include "core/records/coordinate.h"
#include "core/records/highway_type.h"
#include "core/records/path.h"

namespace CRCommon {

// One node of a route.
struct Node {
  Coordinate position;
  float altitude = 0;                  // the floor index
  int32_t nodeId = 0;                  // the node's id in the route graph
  bool allowPathOptimization = false;  // false keeps the node in the route
  bool operator==(const Node&) const = default;
};

// One directed edge of a route, from u to v.
struct Edge {
  Node u;
  Node v;
  HighwayType highwayType = HighwayType::UNCLASSIFIED;
  int32_t distance = 0;  // millimetres
  std::string context;   // the edge's context text from the route network
  int32_t waittime = 0;  // whole seconds
  bool operator==(const Edge&) const = default;
};

// The stretch of a route inside one room, with the room's outline (obstacles as holes).
// An empty outer ring stands for a stretch outside every room.
struct RoomPathSegment {
  Polygon room;
  std::vector<Edge> path;
  bool operator==(const RoomPathSegment&) const = default;
};

}  // namespace CRCommon
