#pragma once
// A node of a route graph: its id (its position among the graph's nodes), its position on
// a floor, its properties, its access restrictions and its outgoing edges.
//
// A graph holds a node object for every node, so a node is kept small: its id in 32 bits
// (hx_compactNodeId), what few nodes have (a label, a restriction list) behind one pointer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Private/routing/Graph/HXAccessRestrictions.h"
#include "Private/routing/Graph/HXGraphEdge.h"
#include "Private/routing/Graph/HXGraphObjectProperties.h"
#include "Private/routing/Graph/HXRareValue.h"
#include "Private/routing/Graph/HXRouteGraphProtocols.h"
#include "Public/routing/HXPropertyClassification.h"
#include "core/records/room_path_records.h"

namespace corvella {

class HXGraphNode : public HXRouteNodeProtocol {
 public:
  HXGraphNode(std::uint64_t nodeId, HXLocationCoordinate3D coordinate,
              std::shared_ptr<HXGraphNodePropertyProtocol> properties, std::optional<std::string> label,
              bool allowPathOptimization);
  // None without properties. The barrier type is classified from the properties' barrier
  // text once, here.
  static std::shared_ptr<HXGraphNode> newWithId(std::uint64_t nodeId, HXLocationCoordinate3D coordinate,
                                                std::shared_ptr<HXGraphNodePropertyProtocol> properties,
                                                std::optional<std::string> label,
                                                bool allowPathOptimization = true);

  bool allowPathOptimization() const { return allowPathOptimization_; }
  HXBarrierType barrierType() const override { return barrierType_; }
  void setBarrierType(HXBarrierType v) { barrierType_ = v; }
  std::uint64_t nodeId() const override { return nodeId_; }
  std::optional<std::string> label() const override {
    return rare_.get() ? rare_.get()->label : std::nullopt;
  }
  const HXRestrictions& restrictions() const {
    return rare_.get() ? rare_.get()->restrictions : kUnrestricted;
  }
  void setRestrictions(HXRestrictions v) {
    if (v || rare_.get()) rare_.made().restrictions = std::move(v);
  }
  const std::shared_ptr<HXGraphNodePropertyProtocol>& properties() const { return properties_; }
  void setProperties(std::shared_ptr<HXGraphNodePropertyProtocol> v) { properties_ = std::move(v); }
  std::vector<std::shared_ptr<HXGraphEdge>>& mutableEdges() { return mutableEdges_; }
  const std::vector<std::shared_ptr<HXGraphEdge>>& mutableEdges() const { return mutableEdges_; }
  void setMutableEdges(std::vector<std::shared_ptr<HXGraphEdge>> v) { mutableEdges_ = std::move(v); }
  HXLocationCoordinate3D coordinate() const override { return coordinate_; }
  void setCoordinate(HXLocationCoordinate3D v) { coordinate_ = v; }

  // From the properties on every read.
  std::uint64_t boundary() const { return properties_ ? properties_->boundary() : 0; }
  HXBoundaryType boundaryType() const { return static_cast<HXBoundaryType>(boundary() & 0xff); }
  // Any boundary bit, "administrative" included.
  bool isEntryPoint() const { return boundary() != 0; }
  std::optional<std::string> barrier() const { return properties_ ? properties_->barrier() : std::nullopt; }
  std::optional<std::string> floorname() const {
    return properties_ ? properties_->floorname() : std::nullopt;
  }
  double waittime() const override { return properties_ ? properties_->waittime() : 0; }

  // A copy of the outgoing edges.
  std::vector<std::shared_ptr<HXGraphEdge>> edges() const { return mutableEdges_; }
  // Appends the edge to the outgoing edges; the edge must run from this node to the
  // destination (a broken contract stops the process).
  void addConnectionToNode(const HXGraphNode& destination, std::shared_ptr<HXGraphEdge> edge);
  // Removes the first outgoing edge to the node, if any.
  void removeConnectionToNode(const HXGraphNode& node);
  // The first outgoing edge, in connection order, that reaches the node.
  std::shared_ptr<HXGraphEdge> edgeToNode(const HXGraphNode& node) const;

  bool isAccessibleWithAccessTokens(const std::optional<HXAccessTokens>& tokens) const {
    return hx_isAccessible(restrictions(), tokens);
  }
  // The node as the location core's record: its position, the floor as altitude, the id
  // cut to 32 bits and whether it may be optimised.
  CRCommon::Node crNode() const;

  // Same id, position, label, properties, restrictions, barrier type and optimisation
  // flag; a list of its own holding the same edges.
  std::shared_ptr<HXGraphNode> copy() const;
  // Same id, alike properties, equal position and floor, equal restrictions.
  bool isEqualToNode(const HXGraphNode* other) const;
  // "<HXGraphNode 0x...: 'Label', nodeId=3, lat=..., long=..., floorId=0, allowPathOpt=1, ...>"
  std::string debugDescription() const;

 private:
  HXLocationCoordinate3D coordinate_;
  std::shared_ptr<HXGraphNodePropertyProtocol> properties_;
  std::vector<std::shared_ptr<HXGraphEdge>> mutableEdges_;
  // What few nodes have: a label, a restriction list.
  struct Rare {
    std::optional<std::string> label;
    HXRestrictions restrictions;
  };

  HXRareValue<Rare> rare_;
  std::uint32_t nodeId_;
  bool allowPathOptimization_;
  HXBarrierType barrierType_ = HXBarrierTypeNone;
};

}  // namespace corvella
