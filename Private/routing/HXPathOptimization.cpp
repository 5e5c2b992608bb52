/*
 * Keeps one process-wide path optimization strategy, translates it into the CRCommon bit layout,
 * and wraps edge and node lists into a route graph result. The setting is atomic, so threads may
 * read and change it without a lock.
 */
#include "Private/routing/HXPathOptimization.h"

#include <atomic>

namespace corvella {
namespace {

std::atomic<HXPathOptimizationStrategy>& strategySetting() {
  static std::atomic<HXPathOptimizationStrategy> strategy{HXPathOptimizationStrategyLineOfSight |
                                                          HXPathOptimizationStrategyPreventOvershoot};
  return strategy;
}

}  // namespace

HXPathOptimizationStrategy HXPathOptimization::pathOptimizationStrategy() { return strategySetting().load(); }

void HXPathOptimization::setPathOptimizationStrategy(HXPathOptimizationStrategy strategy) {
  strategySetting().store(strategy);
}

CRCommon::PathOptimizationStrategy HXPathOptimization::crPathOptimizationStrategyFromHX(
    HXPathOptimizationStrategy strategy) {
  // Bit 0 of the result is always set and the three strategy bits each move up by one. Strategy 3
  // gives 1 + 2 + (6 & 12 = 4) = 7; strategy 5 gives 1 + 2 + (10 & 12 = 8) = 11.
  return static_cast<CRCommon::PathOptimizationStrategy>(1 + 2 * (strategy & 1) + ((2 * strategy) & 12));
}

std::shared_ptr<HXRouteGraphResult> HXPathOptimization::optimizePath(
    const HXGraph::EdgeList& edges, const HXGraph::NodeList& nodes,
    const std::shared_ptr<HXRouteLayerService>&, bool) {
  HXRouteGraphResult::EdgeList pathEdges(edges.begin(), edges.end());
  HXRouteGraphResult::NodeList pathNodes(nodes.begin(), nodes.end());
  return std::make_shared<HXRouteGraphResult>(std::move(pathEdges), pathNodes);
}

}  // namespace corvella
