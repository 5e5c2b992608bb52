#pragma once
// Small route graphs made in code for the tests: nodes in a row along a parallel, edges with
// properties made in code.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Private/routing/Graph/HXGraph.h"
#include "Private/routing/Graph/HXManualGraphProperties.h"

namespace corvella::testing::graphs {

// Nodes 0..count-1, 10 m apart along latitude 55.7856 on floor 0, without barrier.
inline HXGraph::NodeList nodes(std::size_t count, std::int64_t floor = 0) {
  HXGraph::NodeList made;
  for (std::size_t i = 0; i < count; ++i)
    made.push_back(HXGraphNode::newWithId(
        i, {{55.7856, 12.5195 + static_cast<double>(i) * 0.00016}, floor},
        HXManualGraphNodeProperties::newGraphNodePropertiesWithBoundary(0, std::nullopt, std::nullopt, 0),
        std::nullopt));
  return made;
}

inline std::shared_ptr<HXGraphEdge> edge(std::uint64_t u, std::uint64_t v, bool directed = false,
                                         HXHighwayType highway = HXHighwayTypeFootway,
                                         std::uint64_t distance = 1000, double speedFactor = 1.0,
                                         double waittime = 0) {
  return HXGraphEdge::newGraphEdgeBetween(
      u, v,
      HXManualGraphEdgeProperties::newGraphEdgePropertiesWithContext("InsideBuilding", highway, distance,
                                                                     speedFactor, waittime, directed));
}

inline HXRestrictions restrictions(std::initializer_list<const char*> texts) {
  return std::make_shared<const std::vector<std::string>>(texts.begin(), texts.end());
}

}  // namespace corvella::testing::graphs
