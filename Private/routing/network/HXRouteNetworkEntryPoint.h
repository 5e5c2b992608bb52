#pragma once
// A way into or out of a route network: a point at an entry node, on its floor (the third
// value), with the node's boundary bits (the travel modes it serves).
#include <memory>
#include <string>
#include <string_view>

#include "Private/routing/Graph/HXGraphNode.h"
#include "Public/data/geometry/HXPoint.h"
#include "Public/routing/HXPropertyClassification.h"

namespace corvella {

class HXRouteNetworkEntryPoint : public HXPoint {
 public:
  // At the node's position and floor with its boundary bits; at (0, 0) on floor 0 with no
  // bits without a node.
  explicit HXRouteNetworkEntryPoint(std::shared_ptr<HXGraphNode> node);
  static std::shared_ptr<HXRouteNetworkEntryPoint> newWithEntryPointNode(std::shared_ptr<HXGraphNode> node);

  const std::shared_ptr<HXGraphNode>& entryPointNode() const { return entryPointNode_; }
  void setEntryPointNode(std::shared_ptr<HXGraphNode> v) { entryPointNode_ = std::move(v); }
  HXBoundaryType boundaryType() const { return boundaryType_; }
  void setBoundaryType(HXBoundaryType v) { boundaryType_ = v; }
  // The node's label, or the empty text; a label set here is not what is read.
  std::string label() const;
  void setLabel(std::string v) { label_ = std::move(v); }

  // The JSON mapping of points leaves the boundary type out.
  static bool propertyIsIgnored(std::string_view property) { return property == "boundaryType"; }
  // "<HXRouteNetworkEntryPoint 0x...: 55.785600,12.519500, walking>"
  std::string debugDescription() const;

 private:
  std::shared_ptr<HXGraphNode> entryPointNode_;
  HXBoundaryType boundaryType_ = 0;
  std::string label_;
};

}  // namespace corvella
