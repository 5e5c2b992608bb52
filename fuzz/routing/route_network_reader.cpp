// Fuzz target of the route-network reader: any bytes go through the document reader, and
// every graph it makes is used as a request would: the settings applied, its nodes' and
// edges' properties read, the nearest nodes and edges looked up and a path searched.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Private/routing/network/HXRouteNetworkData.h"
#include "fuzz/fuzz_entry.h"

CORVELLA_FUZZ_ENTRY(route_network_reader) {
  using namespace corvella;
  const auto document =
      HXRouteNetworkData::initWithData(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& network : document->networks()) {
    const auto& graph = network->graph();
    if (!graph) continue;
    graph->setRestrictions(std::vector<std::string>{"stairs", "Elevator"});
    graph->setAccessTokens(HXAccessTokens{"staff"});
    graph->updateGraphEdgeWeights();
    for (const auto& node : graph->nodes()) {
      (void)node->boundary();
      (void)node->floorname();
      for (const auto& edge : node->edges()) {
        (void)edge->context();
        (void)edge->weight();
      }
    }
    if (graph->nodes().empty()) continue;
    const auto& first = graph->nodes().front();
    const auto at = first->coordinate();
    (void)network->closestNodesInNetworkFromCoordinate(at.latLng, at.floorId, 3, HXAccessTokens{"staff"});
    std::shared_ptr<HXGraphNode> closest;
    (void)network->closestEdgeInGraphFromCoordinate(at.latLng, at.floorId, &closest, nullptr, std::nullopt);
    (void)graph->edgesWithBoundingBoxOverlappingNorthEast(at.latLng, at.latLng, at.floorId);
    (void)graph->findPathFromNode(first, graph->nodes().back(), std::nullopt, HXAccessTokens{"staff"});
  }
  return 0;
}
