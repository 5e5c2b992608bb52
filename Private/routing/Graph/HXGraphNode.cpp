/*
 * Builds route graph nodes, maintains their lists of outgoing edges and turns nodes into core
 * records and debug text. Edges are looked up by target id alone, in the order of the list, so
 * parallel edges to one node can coexist and the earliest is the one found or removed. A node
 * changes only its own list: connecting two nodes both ways takes a call on each, with an edge for
 * each direction.
 */
#include "Private/routing/Graph/HXGraphNode.h"

#include <algorithm>
#include <array>
#include <utility>

#include "Private/data/geometry/HXGeometryFormatting.h"
#include "platform/foundation/parameter_check.h"

namespace corvella {
namespace {

// The names of the boundary bits in debug texts, in the order they are listed.
constexpr std::array<std::pair<std::uint64_t, const char*>, 5> kBoundaryNames = {{
    {1, "CatchAll"},
    {4, "Driving"},
    {16, "Transit"},
    {2, "Walking"},
    {8, "Bicycling"},
}};

}  // namespace

HXGraphNode::HXGraphNode(std::uint64_t nodeId, HXLocationCoordinate3D coordinate,
                         std::shared_ptr<HXGraphNodePropertyProtocol> properties,
                         std::optional<std::string> label, bool allowPathOptimization)
    : coordinate_(coordinate),
      properties_(std::move(properties)),
      nodeId_(hx_compactNodeId(nodeId)),
      allowPathOptimization_(allowPathOptimization) {
  // Without a label rare_ is left untouched, which keeps the common node small; label() then
  // answers nullopt.
  if (label) rare_.made().label = std::move(label);
  // Tests the member, because the parameter has already been moved from. The classified type is
  // stored, so a later setProperties leaves it as it is.
  if (properties_) {
    if (const auto barrier = properties_->barrier()) barrierType_ = as_HXBarrierType(*barrier);
  }
}

std::shared_ptr<HXGraphNode> HXGraphNode::newWithId(std::uint64_t nodeId, HXLocationCoordinate3D coordinate,
                                                    std::shared_ptr<HXGraphNodePropertyProtocol> properties,
                                                    std::optional<std::string> label,
                                                    bool allowPathOptimization) {
  // Only this way of making a node refuses missing properties; the constructor accepts them, and
  // the accessors then use their defaults.
  if (!properties) return nullptr;
  return std::make_shared<HXGraphNode>(nodeId, coordinate, std::move(properties), std::move(label),
                                       allowPathOptimization);
}

void HXGraphNode::addConnectionToNode(const HXGraphNode& destination, std::shared_ptr<HXGraphEdge> edge) {
  // The edge pointer is tested first, so a null edge fails the check instead of being
  // dereferenced.
  platform::requireParameter(edge && nodeId_ == edge->u() && destination.nodeId_ == edge->v(),
                             "(self.nodeId == edge.u) && (destinationNode.nodeId == edge.v)",
                             "-[HXGraphNode addConnectionToNode:viaEdge:]", __FILE__, __LINE__);
  mutableEdges_.push_back(std::move(edge));
}

void HXGraphNode::removeConnectionToNode(const HXGraphNode& node) {
  // Matches on the target id only: with edges to 4, 7 and 7, removing 7 leaves 4 and the second 7.
  const auto found = std::find_if(mutableEdges_.begin(), mutableEdges_.end(),
                                  [&](const auto& edge) { return edge->v() == node.nodeId_; });
  // erase needs an existing element, so without a match the list stays as it is.
  if (found != mutableEdges_.end()) mutableEdges_.erase(found);
}

std::shared_ptr<HXGraphEdge> HXGraphNode::edgeToNode(const HXGraphNode& node) const {
  for (const auto& edge : mutableEdges_)
    if (edge->v() == node.nodeId_) return edge;
  return nullptr;
}

CRCommon::Node HXGraphNode::crNode() const {
  CRCommon::Node node;
  node.position = {coordinate_.latLng.latitude, coordinate_.latLng.longitude};
  node.altitude = static_cast<float>(coordinate_.floorId);
  node.nodeId = static_cast<std::int32_t>(nodeId_);
  node.allowPathOptimization = allowPathOptimization_;
  return node;
}

// Both nodes hold the same edge objects: a change to an edge shows in both, while adding or
// removing one affects a single list.
std::shared_ptr<HXGraphNode> HXGraphNode::copy() const { return std::make_shared<HXGraphNode>(*this); }

bool HXGraphNode::isEqualToNode(const HXGraphNode* other) const {
  if (!other) return false;
  if (other == this) return true;
  const bool sameRestrictions = hx_sameRestrictions(restrictions(), other->restrictions());
  // Unlike edges, two different nodes that both lack properties are unequal. Label, barrier type,
  // outgoing edges and the optimisation flag are not compared.
  return nodeId_ == other->nodeId_ && properties_ && other->properties_ &&
         properties_->haveSameGraphNodeProperties(*other->properties_) && coordinate_ == other->coordinate_ &&
         sameRestrictions;
}

std::string HXGraphNode::debugDescription() const {
  std::string text = "<HXGraphNode " + hxGeometryAddressText(this) + ": ";
  if (const auto label = this->label(); label && !label->empty()) text += "'" + *label + "', ";
  text += "nodeId=" + std::to_string(nodeId_) + ", lat=" + hxGeometryNumberText(coordinate_.latLng.latitude) +
          ", long=" + hxGeometryNumberText(coordinate_.latLng.longitude) +
          ", floorId=" + std::to_string(coordinate_.floorId) +
          ", allowPathOpt=" + (allowPathOptimization_ ? "1" : "0");
  if (const auto& list = restrictions(); list && !list->empty())
    text += ", restrictions=[" + hx_commaSeparated(*list) + "]";
  text += ", properties=" + (properties_ ? properties_->debugDescription() : std::string("(none)"));
  for (const auto& edge : mutableEdges_) text += "\n    " + edge->debugDescription();
  if (isEntryPoint()) {
    std::vector<std::string> names;
    // Names follow the table's order, not the bit values: boundary 6 lists Driving (4) before
    // Walking (2). A bit without a table row, such as 32, still makes the node an entry point but
    // adds no name.
    for (const auto& [bit, name] : kBoundaryNames)
      if (boundary() & bit) names.emplace_back(name);
    text += ", entry=[" + hx_commaSeparated(names) + "]";
  }
  return text + ">";
}

}  // namespace corvella
