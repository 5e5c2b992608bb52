/*
 * Builds a map point from a graph node and describes it as text. The constructor copies the node's
 * position, floor and boundary bits once, while the label is fetched from the node at each call,
 * so replacing the node later changes the label but not the place.
 */
#include "Private/routing/network/HXRouteNetworkEntryPoint.h"

#include "Private/data/geometry/HXGeometryFormatting.h"

namespace corvella {
namespace {

HXPoint pointOf(const std::shared_ptr<HXGraphNode>& node) {
  // Without a node the point still needs a position, so it gets zeros.
  if (!node) return HXPoint(0, 0, 0);
  const auto at = node->coordinate();
  return HXPoint(at.latLng.latitude, at.latLng.longitude, static_cast<double>(at.floorId));
}

// The names match whole values: several bits set together match no case and give the empty text.
const char* boundaryName(HXBoundaryType type) {
  switch (type) {
    case 0:
      return "normal";
    case HXBoundaryTypeAdministrative:
      return "entrypoint";
    case HXBoundaryTypeWalking:
      return "walking";
    case HXBoundaryTypeDriving:
      return "driving";
    case HXBoundaryTypeBicycling:
      return "bicycling";
    case HXBoundaryTypeTransit:
      return "transit";
    default:
      return "";
  }
}

}  // namespace

// The base class is initialised before the member, so pointOf reads the node before it is moved
// away.
HXRouteNetworkEntryPoint::HXRouteNetworkEntryPoint(std::shared_ptr<HXGraphNode> node)
    : HXPoint(pointOf(node)), entryPointNode_(std::move(node)) {
  // Reads the member because the parameter is empty after the move.
  if (entryPointNode_) boundaryType_ = entryPointNode_->boundaryType();
}

std::shared_ptr<HXRouteNetworkEntryPoint> HXRouteNetworkEntryPoint::newWithEntryPointNode(
    std::shared_ptr<HXGraphNode> node) {
  return std::make_shared<HXRouteNetworkEntryPoint>(std::move(node));
}

std::string HXRouteNetworkEntryPoint::label() const {
  return entryPointNode_ ? entryPointNode_->label().value_or("") : std::string();
}

std::string HXRouteNetworkEntryPoint::debugDescription() const {
  return "<HXRouteNetworkEntryPoint " + hxGeometryAddressText(this) + ": " + latLngString() + ", " +
         boundaryName(boundaryType_) + ">";
}

}  // namespace corvella
