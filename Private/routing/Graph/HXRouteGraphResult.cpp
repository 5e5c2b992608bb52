/*
 * Lets a path rebuilt from location core edges be read through the same node and edge interfaces
 * as the graph's own path. The result starts with the graph's edges and a map of its nodes by id;
 * addCREdge then wraps each core edge and its two ends, pairing each end with the graph node of
 * that id, which supplies the floor, label, wait time and barrier. Once one edge has been added,
 * edges() and nodes() follow the added edges alone, so the whole path has to be added, in travel
 * order, not just the replaced stretches.
 */
#include "Private/routing/Graph/HXRouteGraphResult.h"

#include "Private/data/geometry/HXGeometryFormatting.h"
#include "platform/foundation/mutex.h"

namespace corvella {

HXRouteNode::HXRouteNode(CRCommon::Node crNode, std::shared_ptr<const HXRouteNodeProtocol> graphNode)
    : crNode_(crNode), graphNode_(std::move(graphNode)) {}

std::uint64_t HXRouteNode::nodeId() const {
  // Goes through a signed 64-bit value, so a negative id is sign-extended: -1 becomes 2^64 - 1,
  // above kBeyondCompactNodeIds.
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(crNode_.nodeId));
}

HXLocationCoordinate3D HXRouteNode::coordinate() const {
  return {{crNode_.position.lat, crNode_.position.lng}, graphNode_ ? graphNode_->coordinate().floorId : 0};
}

double HXRouteNode::waittime() const { return graphNode_ ? graphNode_->waittime() : 0; }

HXBarrierType HXRouteNode::barrierType() const {
  return graphNode_ ? graphNode_->barrierType() : HXBarrierTypeNone;
}

std::optional<std::string> HXRouteNode::label() const {
  return graphNode_ ? graphNode_->label() : std::nullopt;
}

std::string HXRouteNode::debugDescription() const {
  std::string text = "<HXRouteNode " + hxGeometryAddressText(this) + ": ";
  if (const auto name = label(); name && !name->empty()) text += "'" + *name + "', ";
  const auto at = coordinate();
  return text + "nodeId=" + std::to_string(nodeId()) + ", lat=" + hxGeometryNumberText(at.latLng.latitude) +
         ", long=" + hxGeometryNumberText(at.latLng.longitude) + ", floorId=" + std::to_string(at.floorId) +
         ">";
}

std::shared_ptr<HXRouteEdge> HXRouteEdge::newGraphEdgeWithCREdge(CRCommon::Edge crEdge) {
  return std::make_shared<HXRouteEdge>(std::move(crEdge));
}

// Hands out a copy made under the lock. The field accessors below each take their own copy, so two
// calls in a row can see different records when setCrEdge runs between them.
CRCommon::Edge HXRouteEdge::crEdge() const {
  platform::MutexLock lock(mutex_);
  return crEdge_;
}

void HXRouteEdge::setCrEdge(CRCommon::Edge v) {
  platform::MutexLock lock(mutex_);
  crEdge_ = std::move(v);
}

std::uint64_t HXRouteEdge::u() const {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(crEdge().u.nodeId));
}

std::uint64_t HXRouteEdge::v() const {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(crEdge().v.nodeId));
}

HXHighwayType HXRouteEdge::highway() const {
  const auto value = static_cast<std::int32_t>(crEdge().highwayType);
  // The range is checked before the cast, so 0 or 12 never becomes an enum value without a
  // meaning.
  return value >= 1 && value <= 11 ? static_cast<HXHighwayType>(value) : HXHighwayTypeUnclassified;
}

// An empty context comes back as present but empty text, not as nullopt.
std::optional<std::string> HXRouteEdge::context() const { return crEdge().context; }

std::uint64_t HXRouteEdge::distance() const {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(crEdge().distance));
}

double HXRouteEdge::waittime() const { return crEdge().waittime; }

std::string HXRouteEdge::debugDescription() const {
  // The lock is released once the copy is made; u(), v() and highway() take it again themselves
  // and must not be called with it held.
  const CRCommon::Edge edge = crEdge();
  std::string text = "<HXRouteEdge " + hxGeometryAddressText(this) + ": " + std::to_string(u()) + " -> " +
                     std::to_string(v()) + ", highway=" + std::string(CRCommon::highwayTypeText(highway()));
  if (!edge.context.empty()) text += ", context=" + edge.context;
  text += ", dist=" + std::to_string(edge.distance) + "mm";
  if (edge.waittime != 0) text += ", waittime=" + std::to_string(edge.waittime) + "s";
  return text + ">";
}

HXRouteGraphResult::HXRouteGraphResult(EdgeList edges, const NodeList& nodes) : edges_(std::move(edges)) {
  for (const auto& node : nodes)
    if (node) originalNodeDict_[node->nodeId()] = node;
}

void HXRouteGraphResult::addCREdge(const CRCommon::Edge& crEdge) {
  auto edge = HXRouteEdge::newGraphEdgeWithCREdge(crEdge);
  // Searches by the widened id from the wrapped edge, the same form the map's keys have.
  const auto graphNodeOf = [this](std::uint64_t id) -> std::shared_ptr<const HXRouteNodeProtocol> {
    const auto found = originalNodeDict_.find(id);
    return found == originalNodeDict_.end() ? nullptr : found->second;
  };
  addNode(std::make_shared<HXRouteNode>(crEdge.u, graphNodeOf(edge->u())));
  addNode(std::make_shared<HXRouteNode>(crEdge.v, graphNodeOf(edge->v())));
  // Moved last, since both node lines above still read the edge.
  addEdge(std::move(edge));
}

void HXRouteGraphResult::addNode(std::shared_ptr<HXRouteNode> node) {
  const std::uint64_t id = node->nodeId();
  nodeDict_[id] = std::move(node);
}

std::shared_ptr<const HXRouteNodeProtocol> HXRouteGraphResult::getNodeByIndex(std::uint64_t nodeId) const {
  if (const auto added = nodeDict_.find(nodeId); added != nodeDict_.end()) return added->second;
  if (const auto original = originalNodeDict_.find(nodeId); original != originalNodeDict_.end())
    return original->second;
  return nullptr;
}

HXRouteGraphResult::EdgeList HXRouteGraphResult::edges() const {
  if (mutableEdges_.empty()) return edges_;
  return EdgeList(mutableEdges_.begin(), mutableEdges_.end());
}

HXRouteGraphResult::NodeList HXRouteGraphResult::nodes() const {
  NodeList nodes;
  const EdgeList path = edges();
  if (path.empty()) return nodes;
  // Assumes that each edge starts where the one before it ended: 3 -> 4, 4 -> 7 gives nodes 3, 4,
  // 7, and the second edge's u is not looked at.
  if (auto first = getNodeByIndex(path.front()->u())) nodes.push_back(std::move(first));
  for (const auto& edge : path)
    if (auto node = getNodeByIndex(edge->v())) nodes.push_back(std::move(node));
  return nodes;
}

}  // namespace corvella
