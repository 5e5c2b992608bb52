// Fuzz target of the route-network reader: any bytes go through the document reader, and
// every graph it makes is searched-ready: the settings of a request are applied and its
// nodes' and edges' properties read.
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined ... (see the fuzz build option)
//   ./fuzz_route_network_reader -max_total_time=600 fuzz/corpus/route_network_reader
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Private/routing/HXRouteNetworkData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
  }
  return 0;
}
