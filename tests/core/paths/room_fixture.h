#pragma once
// Rooms and routes drawn in metres east and north of one origin and converted to
// coordinates, for the path optimisation tests and benchmark.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/records/room_path_records.h"
#include "core/search/cheap_ruler.h"

namespace CRCommon::testing {

// A place in metres: x east, y north of kRoomOrigin.
struct Metres {
  double x = 0;
  double y = 0;
};

inline constexpr Coordinate kRoomOrigin{47.3769, 8.5417};

inline const cheap_ruler::CheapRuler& roomRuler() {
  static const cheap_ruler::CheapRuler ruler(kRoomOrigin.lat, cheap_ruler::CheapRuler::Unit::Metres);
  return ruler;
}

inline Coordinate at(Metres place) {
  return {kRoomOrigin.lat + place.y / roomRuler().yFactor, kRoomOrigin.lng + place.x / roomRuler().xFactor};
}

inline Metres metresOf(const Coordinate& coordinate) {
  return {(coordinate.lng - kRoomOrigin.lng) * roomRuler().xFactor,
          (coordinate.lat - kRoomOrigin.lat) * roomRuler().yFactor};
}

// A ring as given, not closed. Rooms start at the origin, so that their frame is the fixture's.
inline Path ring(const std::vector<Metres>& places) {
  Path path;
  for (const Metres& place : places) path.coordinates.push_back(at(place));
  return path;
}

// Edges through the places in order: footways without context on floor 0, node ids 1, 2, ...,
// every node open to optimisation, wait times 1, 2, ... and a distance of 1 mm each.
inline std::vector<Edge> route(const std::vector<Metres>& places) {
  std::vector<Edge> edges;
  for (std::size_t i = 0; i + 1 < places.size(); ++i) {
    Edge edge;
    edge.u = Node{at(places[i]), 0, static_cast<int32_t>(i + 1), true};
    edge.v = Node{at(places[i + 1]), 0, static_cast<int32_t>(i + 2), true};
    edge.highwayType = HighwayType::FOOTWAY;
    edge.distance = 1;
    edge.waittime = static_cast<int32_t>(i + 1);
    edges.push_back(edge);
  }
  return edges;
}

// The straight length between two places, in whole millimetres.
inline int32_t millimetresBetween(Metres from, Metres to) {
  return static_cast<int32_t>(std::hypot(to.x - from.x, to.y - from.y) * 1000.0);
}

// A 10 m x 10 m room.
inline Polygon squareRoom() { return Polygon{ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), {}}; }

// An L: an arm 20 m long and 10 m deep along the x axis, and an arm 6 m wide rising to
// y = 30 at its east end. The inner corner is at (14, 10).
inline Polygon lShapedRoom() {
  return Polygon{ring({{0, 0}, {20, 0}, {20, 30}, {14, 30}, {14, 10}, {0, 10}}), {}};
}

// A 20 m x 10 m room with a 4 m x 4 m obstacle from (8, 3) to (12, 7), its ring clockwise.
inline Polygon roomWithObstacle() {
  return Polygon{ring({{0, 0}, {20, 0}, {20, 10}, {0, 10}}), {ring({{8, 3}, {8, 7}, {12, 7}, {12, 3}})}};
}

}  // namespace CRCommon::testing
