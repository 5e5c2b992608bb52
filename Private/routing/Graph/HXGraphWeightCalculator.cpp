#include "Private/routing/Graph/HXGraphWeightCalculator.h"

#include <algorithm>

#include "Private/routing/Graph/HXRoutingConstants.h"
#include "platform/foundation/parameter_check.h"

namespace corvella {
namespace {

constexpr const char* kMethod = "-[HXGraphWeightCalculator getWeightFromNode:viaEdge:toNode:byAvoiding:]";
// 2^63 as a double: tenths of a second from here on do not fit a signed 64-bit integer.
constexpr double kFirstTooLong = 9223372036854775808.0;

// Tenths of a second as a weight: truncated toward zero, never negative, too long a time
// held at the longest weight.
std::int64_t weightOfTenths(double tenths) {
  if (!(tenths < kFirstTooLong)) return tenths >= kFirstTooLong ? HXGraphWeightCalculator::kLongestWeight : 0;
  if (tenths <= 0) return 0;
  return std::min(static_cast<std::int64_t>(tenths), HXGraphWeightCalculator::kLongestWeight);
}

// Seconds to travel the edge at its way type's speed and its speed factor.
double travelSeconds(const HXGraphEdge& edge, HXHighwayType highway) {
  return (static_cast<double>(edge.distance()) / 1000.0) /
         (HXRoutingConstants::speedForHighwayType(highway) * edge.speedFactor());
}

}  // namespace

std::int64_t HXGraphWeightCalculator::leastWeightOf(const HXGraphEdge& edge) {
  return weightOfTenths(travelSeconds(edge, edge.highway()) * 10.0);
}

std::int64_t HXGraphWeightCalculator::getWeightFromNode(
    const HXGraphNode* from, const HXGraphEdge* edge, const HXGraphNode* to,
    const std::optional<std::vector<std::string>>& avoid) const {
  platform::requireParameter(from != nullptr, "from", kMethod, __FILE__, __LINE__);
  platform::requireParameter(to != nullptr, "to", kMethod, __FILE__, __LINE__);
  platform::requireParameter(edge != nullptr, "edge", kMethod, __FILE__, __LINE__);
  if (!from->isAccessibleWithAccessTokens(accessTokens_) ||
      !to->isAccessibleWithAccessTokens(accessTokens_) || !edge->isAccessibleWithAccessTokens(accessTokens_))
    return HXGraphEdge::kInaccessibleWeight;

  const HXHighwayType highway = edge->highway();
  double seconds = travelSeconds(*edge, highway);
  seconds += HXRoutingConstants::barrierTime(to->barrierType());
  if (avoiding_ && avoid &&
      std::find(avoid->begin(), avoid->end(), CRCommon::highwayTypeText(highway)) != avoid->end())
    seconds += HXRoutingConstants::avoidStairsPenaltyTime();
  if (!avoiding_ && (highway == HXHighwayTypeWheelChairLift || highway == HXHighwayTypeWheelChairRamp))
    seconds += HXRoutingConstants::avoidWheelChairLiftsAndRampsPenaltyTime();
  if (to->waittime() > 0) seconds += to->waittime();
  if (edge->waittime() > 0) seconds += edge->waittime();

  return weightOfTenths(seconds * 10.0);
}

}  // namespace corvella
