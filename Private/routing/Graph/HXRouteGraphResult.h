#pragma once
// A route's path after path optimisation: the graph's edges and nodes, with the stretches
// the optimisation replaced by edges of the location core, wrapped so that both read alike.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Private/routing/Graph/HXRouteGraphProtocols.h"
#include "core/records/room_path_records.h"
#include "platform/foundation/mutex.h"

namespace corvella {

// A node of the location core, with the graph node of the same id when there is one.
class HXRouteNode : public HXRouteNodeProtocol {
 public:
  HXRouteNode(CRCommon::Node crNode, std::shared_ptr<const HXRouteNodeProtocol> graphNode);

  const CRCommon::Node& crNode() const { return crNode_; }
  void setCrNode(CRCommon::Node v) { crNode_ = v; }
  const std::shared_ptr<const HXRouteNodeProtocol>& graphNode() const { return graphNode_; }
  void setGraphNode(std::shared_ptr<const HXRouteNodeProtocol> v) { graphNode_ = std::move(v); }

  // The core node's id, widened.
  std::uint64_t nodeId() const override;
  // The core node's position on the graph node's floor (0 without one).
  HXLocationCoordinate3D coordinate() const override;
  double waittime() const override;
  std::optional<std::string> label() const override;
  // The graph node's; none without one.
  HXBarrierType barrierType() const override;
  // "<HXRouteNode 0x...: 'Label', nodeId=3, lat=..., long=..., floorId=1>"
  std::string debugDescription() const;

 private:
  CRCommon::Node crNode_;
  std::shared_ptr<const HXRouteNodeProtocol> graphNode_;
};

// An edge of the location core; its record is read and written atomically.
class HXRouteEdge : public HXRouteEdgeProtocol {
 public:
  HXRouteEdge() = default;
  explicit HXRouteEdge(CRCommon::Edge crEdge) : crEdge_(std::move(crEdge)) {}
  static std::shared_ptr<HXRouteEdge> newGraphEdgeWithCREdge(CRCommon::Edge crEdge);

  CRCommon::Edge crEdge() const;
  void setCrEdge(CRCommon::Edge v);

  std::uint64_t u() const override;
  std::uint64_t v() const override;
  // The core's way type; values outside 1 to 11 read as unclassified.
  HXHighwayType highway() const override;
  std::optional<std::string> context() const override;
  std::uint64_t distance() const override;
  double waittime() const override;
  // "<HXRouteEdge 0x...: 3 -> 4, highway=steps, context=InsideBuilding, dist=7000mm, waittime=5s>"
  std::string debugDescription() const;

 private:
  mutable platform::Mutex mutex_;  // crEdge_
  CRCommon::Edge crEdge_ CORVELLA_GUARDED_BY(mutex_);
};

class HXRouteGraphResult {
 public:
  using EdgeList = std::vector<std::shared_ptr<const HXRouteEdgeProtocol>>;
  using NodeList = std::vector<std::shared_ptr<const HXRouteNodeProtocol>>;

  HXRouteGraphResult() = default;
  // The path's graph edges, and its graph nodes kept by id.
  HXRouteGraphResult(EdgeList edges, const NodeList& nodes);

  // Adds the core edge, and a node for each of its ends (the graph node of the same id
  // from the path's nodes); a later node of an id replaces an earlier one.
  void addCREdge(const CRCommon::Edge& crEdge);
  void addEdge(std::shared_ptr<HXRouteEdge> edge) { mutableEdges_.push_back(std::move(edge)); }
  void addNode(std::shared_ptr<HXRouteNode> node);
  // The added node of the id, else the path's graph node, else none.
  std::shared_ptr<const HXRouteNodeProtocol> getNodeByIndex(std::uint64_t nodeId) const;
  // The added edges when there are any, else the path's graph edges.
  EdgeList edges() const;
  // The node of the first edge's u, then of every edge's v; ids without a node are left out.
  NodeList nodes() const;

  const std::map<std::uint64_t, std::shared_ptr<HXRouteNode>>& nodeDict() const { return nodeDict_; }
  const std::map<std::uint64_t, std::shared_ptr<const HXRouteNodeProtocol>>& originalNodeDict() const {
    return originalNodeDict_;
  }
  const std::vector<std::shared_ptr<HXRouteEdge>>& mutableEdges() const { return mutableEdges_; }

 private:
  std::map<std::uint64_t, std::shared_ptr<HXRouteNode>> nodeDict_;
  std::map<std::uint64_t, std::shared_ptr<const HXRouteNodeProtocol>> originalNodeDict_;
  std::vector<std::shared_ptr<HXRouteEdge>> mutableEdges_;
  EdgeList edges_;
};

}  // namespace corvella
