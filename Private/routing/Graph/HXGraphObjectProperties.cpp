/*
 * Compares two property objects through their virtual accessors, so objects of different classes
 * can be equal.
 */
#include "Private/routing/Graph/HXGraphObjectProperties.h"

namespace corvella {
namespace {

// Two absent texts count as different, not as equal.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a && b && *a == *b;
}

}  // namespace

bool HXGraphNodePropertyProtocol::haveSameGraphNodeProperties(
    const HXGraphNodePropertyProtocol& other) const {
  // Needed for more than speed: an object without a barrier or floor name would otherwise differ
  // from itself.
  if (&other == this) return true;
  return boundary() == other.boundary() && waittime() == other.waittime() &&
         sameText(barrier(), other.barrier()) && sameText(floorname(), other.floorname());
}

bool HXGraphEdgePropertyProtocol::haveSameGraphEdgeProperties(
    const HXGraphEdgePropertyProtocol& other) const {
  // Likewise lets an object without a context equal itself.
  if (&other == this) return true;
  return directed() == other.directed() && speedFactor() == other.speedFactor() &&
         waittime() == other.waittime() && distance() == other.distance() && highway() == other.highway() &&
         sameText(context(), other.context());
}

}  // namespace corvella
