/*
 * Builds a synthetic route network of roughly the requested size: a square grid of nodes on each
 * of four floors, joined by walking edges and linked between floors by elevator and stair shafts.
 * On each floor the nodes go into the builder before the edges, which name them by ids computed
 * from grid position. One generator, started from the seed, decides extra doors, staff-only nodes,
 * ramps and one-way edges, so changing the order of its draws changes the network.
 */
#include <algorithm>
#include <cmath>

#include "catalogue.h"
#include "rng.h"
#include "route_network.h"
#include "route_network_builder.h"

namespace sample_venue {

nlohmann::json gridRouteNetworkDocument(int nodes, std::uint64_t seed) {
  constexpr int kFloors = 4;
  constexpr double kSpacing = 3.0;
  constexpr int kShaftEvery = 15;     // grid steps between elevator and stair shafts
  constexpr int kEntranceEvery = 10;  // grid steps between entrances on the south side
  // Rounding to a whole square makes the node count approximate: 1000 nodes give sqrt(250) = 15.8,
  // a side of 16 and 1024 nodes.
  const int side =
      std::max(2, static_cast<int>(std::lround(std::sqrt(nodes / static_cast<double>(kFloors)))));
  Rng rng(seed);
  RouteNetworkBuilder builder;
  const std::string staff = userRoles().front().id;
  // Must match the order of the addNode calls below, counted from 0: with side 16, floor 1, i 2, j
  // 3 is (16 + 3) * 16 + 2 = 306.
  const auto id = [side](int floor, int i, int j) { return (floor * side + j) * side + i; };
  const auto isElevator = [](int i, int j) { return i % kShaftEvery == 7 && j % kShaftEvery == 7; };
  const auto isStairs = [](int i, int j) { return i % kShaftEvery == 0 && j % kShaftEvery == 0; };

  for (int floor = 0; floor < kFloors; ++floor) {
    const std::string floorName = floorLabel(floor);
    for (int j = 0; j < side; ++j) {
      for (int i = 0; i < side; ++i) {
        const bool entrance = floor == 0 && j == 0 && i % kEntranceEvery == 0;
        Barrier barrier = rng.chance(0.03) ? Barrier::Door : Barrier::None;
        if (isElevator(i, j)) barrier = Barrier::ElevatorDoor;
        if (entrance) barrier = Barrier::Door;
        const int node = builder.addNode({i * kSpacing, j * kSpacing}, floor, floorName, barrier,
                                         entrance ? kWalkingBoundary : 0);
        if (!entrance && rng.chance(0.005)) builder.restrictNode(node, staff);
        if (barrier != Barrier::None) builder.keep(node);
      }
    }
    for (int j = 0; j < side; ++j) {
      for (int i = 0; i < side; ++i) {
        for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{0, 1}}) {
          // Looking only right and up adds each neighbouring pair once.
          if (i + di >= side || j + dj >= side) continue;
          EdgeOptions options;
          if (rng.chance(0.005)) options.highway = "wheelchairramp";
          options.oneway = rng.chance(0.01);
          builder.addEdge(id(floor, i, j), id(floor, i + di, j + dj), options);
        }
      }
    }
  }
  // Stairs stand at i = j = 0 on any grid, so the floors are joined even when the side is below 8
  // and no elevator fits.
  for (int floor = 0; floor + 1 < kFloors; ++floor) {
    for (int j = 0; j < side; ++j) {
      for (int i = 0; i < side; ++i) {
        if (isElevator(i, j))
          builder.addEdge(id(floor, i, j), id(floor + 1, i, j), {.highway = "elevator", .length = 3.5});
        if (isStairs(i, j))
          builder.addEdge(id(floor, i, j), id(floor + 1, i, j), {.highway = "steps", .length = 7});
      }
    }
  }
  const double extent = (side - 1) * kSpacing + 10;
  const Ring area{{-10, -10}, {extent, -10}, {extent, extent}, {-10, extent}, {-10, -10}};
  return nlohmann::json::array({builder.network("GRID_" + std::to_string(side), area)});
}

}  // namespace sample_venue
