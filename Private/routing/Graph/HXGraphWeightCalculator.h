#pragma once
// The weight of one route-graph edge under a request's access tokens and ways to avoid:
// the travel time in tenths of a second, plus door and elevator times at the node reached,
// plus the penalties that steer routes off avoided ways (or, while nothing is avoided, off
// wheelchair lifts and ramps); HXGraphEdge::kInaccessibleWeight when the edge or one of
// its nodes is closed to the tokens.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Private/routing/Graph/HXAccessRestrictions.h"
#include "Private/routing/Graph/HXGraphEdge.h"
#include "Private/routing/Graph/HXGraphNode.h"

namespace corvella {

class HXGraphWeightCalculator {
 public:
  // The largest weight a usable edge carries: times too long to count stop here.
  static constexpr std::int64_t kLongestWeight = HXGraphEdge::kInaccessibleWeight - 1;

  // Whether the avoid list is non-empty; set by the graph.
  bool avoiding() const { return avoiding_; }
  void setAvoiding(bool v) { avoiding_ = v; }
  const std::optional<HXAccessTokens>& accessTokens() const { return accessTokens_; }
  void setAccessTokens(std::optional<HXAccessTokens> v) { accessTokens_ = std::move(v); }

  // The edge's weight from `from` to `to`. All three are required (a missing one is a
  // broken contract and stops the process). `avoid` holds way-type texts in lower case.
  std::int64_t getWeightFromNode(const HXGraphNode* from, const HXGraphEdge* edge, const HXGraphNode* to,
                                 const std::optional<std::vector<std::string>>& avoid) const;

  // The least weight the edge carries under any tokens and ways to avoid: its travel time
  // alone, without door, elevator, waiting or penalty times, which only ever add to it.
  static std::int64_t leastWeightOf(const HXGraphEdge& edge);

  // True for no restrictions or none; else whether one of them is among the tokens.
  bool accessAllowedByAvoiding(const HXRestrictions& restrictions) const {
    return hx_isAccessible(restrictions, accessTokens_);
  }

 private:
  bool avoiding_ = false;
  std::optional<HXAccessTokens> accessTokens_;
};

}  // namespace corvella
