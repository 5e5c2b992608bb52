#pragma once
// Route-network documents ("res/cr_sync_graph"): the sample venue's own, and large grid
// networks for benchmarks.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "venue_plan.h"

namespace sample_venue {

// The venue's network, a list of one: corridors on every floor with the rooms' doors
// opening onto them, the corridors of a floor joined by a passage at their west ends
// (every node reaches every other, restrictions aside), stairs and an elevator between floors (in Nexus Hall
// one staircase runs as a one-way escalator up), entrances for walking with a path outside between them,
// technical rooms closed to all but staff and the old server room's door edge restricted to staff. Doors,
// stairs, elevators and entrances are immutable nodes.
nlohmann::json routeNetworkDocument(const PlannedVenue& venue);

// A network of about `nodes` nodes: four floors of a square grid of corridors 3 m apart,
// joined by elevators and stairs on a regular pattern, with entrances along the ground
// floor's south side and, placed by the seed, doors, nodes restricted to staff, one-way
// edges and wheelchair ramps.
nlohmann::json gridRouteNetworkDocument(int nodes, std::uint64_t seed);

// What the manifest says of a document's first network: its graph id and the numbers of
// nodes, edges, entrances, one-way edges and restricted nodes and edges.
nlohmann::json routeNetworkCounts(const nlohmann::json& document);

}  // namespace sample_venue
