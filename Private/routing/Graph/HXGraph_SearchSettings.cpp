// The search settings of a route graph: ways to avoid and access tokens, and the edge
// weights they change.
#include <algorithm>

#include "Private/routing/Graph/HXGraph.h"
#include "core/records/byte_text.h"

namespace corvella {
namespace {

bool isWheelchairWay(const HXGraphEdge& edge) {
  const HXHighwayType highway = edge.highway();
  return highway == HXHighwayTypeWheelChairLift || highway == HXHighwayTypeWheelChairRamp;
}

}  // namespace

// Brings a list to the form the edges' way-type texts are compared with: lower case, with "stairs"
// replaced by the text of the stairs way type. Sorting makes lists that differ only in order
// equal, so setRestrictions() can tell that nothing changed. Duplicates stay.
std::vector<std::string> HXGraph::preparedAvoidList(const std::vector<std::string>& avoid) {
  std::vector<std::string> prepared;
  prepared.reserve(avoid.size());
  for (const auto& text : avoid) {
    std::string lower = CRCommon::lowerAscii(text);
    prepared.push_back(lower == "stairs" ? std::string(CRCommon::highwayTypeText(HXHighwayTypeStairs))
                                         : lower);
  }
  std::sort(prepared.begin(), prepared.end());
  return prepared;
}

// A missing list is applied as an empty one but does not take the early return, which needs two
// equal lists.
void HXGraph::setRestrictions(const std::optional<std::vector<std::string>>& avoid) {
  std::optional<std::vector<std::string>> prepared;
  if (avoid) prepared = preparedAvoidList(*avoid);
  if (prepared && avoid_ && *prepared == *avoid_) return;
  auto applied = prepared.value_or(std::vector<std::string>{});
  if (applied != avoid_) markedWeightsOutdated_ = true;
  avoid_ = std::move(applied);
  // The edges are scanned again only for a list other than the one avoidEdges_ was gathered for,
  // so going from a list to none and back needs no new scan.
  if (prepared && avoid_ != userDefinedAvoid_) updateAvoidingEdges(*avoid_);
  markEdges(avoidEdges_);
  const bool avoiding = !avoid_->empty();
  // Turning avoidance on or off also switches the penalty on wheelchair lifts and ramps, so those
  // edges need new weights even when the list does not name them.
  if (avoiding != graphWeightCalculator_.avoiding()) {
    graphWeightCalculator_.setAvoiding(avoiding);
    markedWeightsOutdated_ = true;
    markEdges(avoidEdges_);
    markEdges(restrictedGraphEdges_);
    for (const auto& edge : edges())
      if (isWheelchairWay(*edge)) markEdge(edge);
  }
}

void HXGraph::updateAvoidingEdges(const std::vector<std::string>& avoid) {
  EdgeList found;
  for (const auto& edge : edges()) {
    if (!isPermanent(*edge)) continue;
    const auto text = CRCommon::highwayTypeText(edge->highway());
    if (std::find(avoid.begin(), avoid.end(), text) != avoid.end()) found.push_back(edge);
  }
  // Without a match both fields keep the values of the last list that had one, so they always
  // belong together.
  if (found.empty()) return;
  avoidEdges_ = std::move(found);
  userDefinedAvoid_ = avoid;
}

// `current` refers to the calculator's own tokens, so the comparisons must come before
// setAccessTokens() replaces them.
void HXGraph::setAccessTokens(const std::optional<HXAccessTokens>& tokens) {
  const auto& current = graphWeightCalculator_.accessTokens();
  if (tokens && current && *tokens == *current) return;
  if (tokens != current) markedWeightsOutdated_ = true;
  accessTokens_ = tokens;
  graphWeightCalculator_.setAccessTokens(tokens);
  markEdges(restrictedGraphEdges_);
}

// The marked set is not emptied: an edge once marked is weighed again at each later change, which
// also takes a penalty off when its way is no longer avoided. Temporary edges are weighed on each
// call, whatever the flag says.
void HXGraph::updateGraphEdgeWeights() {
  if (markedWeightsOutdated_) {
    for (const auto& edge : graphEdgesNeedingWeightUpdate_) {
      weighEdge(*edge);
      searchGraph_->updatePermanentWeight(*nodes_[edge->u()], *edge);
    }
    markedWeightsOutdated_ = false;
  }
  if (temporaryGraphEdges_)
    for (const auto& edge : *temporaryGraphEdges_) weighEdge(*edge);
  for (const auto& edge : temporaryReverseEdges_) weighEdge(*edge);
}

bool HXGraph::isPermanent(const HXGraphEdge& edge) const {
  return edge.u() < nodes_.size() && edge.v() < nodes_.size();
}

// Only an edge new to the set raises the flag here. For edges already marked, setRestrictions()
// and setAccessTokens() raise it themselves when the list or the tokens change.
void HXGraph::markEdge(const std::shared_ptr<HXGraphEdge>& edge) {
  // Temporary edges are weighed by every search anyway; marking them would keep them
  // after their request.
  if (isPermanent(*edge) && graphEdgesNeedingWeightUpdate_.insert(edge).second) markedWeightsOutdated_ = true;
}

void HXGraph::markEdges(const EdgeList& edges) {
  for (const auto& edge : edges) markEdge(edge);
}

}  // namespace corvella
