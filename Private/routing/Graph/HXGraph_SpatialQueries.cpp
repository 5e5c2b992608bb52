// Where positions meet a route graph: its nearest nodes and edges, and its edges in a
// rectangle of one floor.
#include <algorithm>
#include <queue>
#include <set>

#include "Private/routing/Graph/HXGraph.h"
#include "Public/data/geometry/HXGeometryHelper.h"

namespace corvella {
namespace {

using platform::LocationCoordinate;
using Candidate = std::pair<double, std::uint64_t>;  // distance, order among equals

// A maximum of 0 means no limit. Infinity lets the size comparisons below work without a special
// case.
double limitOf(std::uint64_t maxResults) {
  return maxResults == 0 ? std::numeric_limits<double>::infinity() : static_cast<double>(maxResults);
}

// A radius of 0 or less means no limit; otherwise the radius itself is outside: at radius 10 a
// distance of 10 is refused.
bool withinRadius(double distance, double radius) { return radius <= 0 || distance < radius; }

// The pass the queries make when the index cannot answer: every candidate in order, kept
// in a list sorted by distance that never grows past the limit.
class SortedByDistance {
 public:
  explicit SortedByDistance(std::uint64_t maxResults) : limit_(limitOf(maxResults)) {}
  void offer(double distance, std::uint64_t order) {
    // Looks for the first entry strictly farther away, so equal distances stay in the order
    // offered. With a limit of 2 and distances 3 and 5 kept, offering 4 gives 3, 4, 5 and the 5 is
    // dropped; offering another 4 finds no farther entry in a full list and is refused.
    const auto after = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Candidate& c) { return c.first > distance; });
    if (after == entries_.end() && static_cast<double>(entries_.size()) >= limit_) return;
    entries_.insert(after, {distance, order});
    if (static_cast<double>(entries_.size()) > limit_) entries_.pop_back();
  }
  const std::vector<Candidate>& entries() const { return entries_; }

 private:
  double limit_;
  std::vector<Candidate> entries_;
};

// The nearest candidates the index offers, each measured exactly, until no further one
// can come nearer than the radius or than the last of the maximum kept so far.
std::vector<Candidate> nearestFromIndex(
    const HXGraphSpatialIndex& index, const LocationCoordinate& position, std::int64_t floor, double radius,
    std::uint64_t maxResults, const std::function<std::optional<Candidate>(std::uint32_t)>& measure) {
  const double limit = limitOf(maxResults);
  std::vector<Candidate> kept;
  // The largest distance is on top, which is the one a further candidate has to beat once the
  // limit is reached. `kept` is not trimmed along with it and may grow past the limit until the
  // end.
  std::priority_queue<double> farthestKept;  // the distances of the nearest `limit` so far
  index.visitNearest(position, floor, [&](std::uint32_t tag, double planeDistance) {
    double bound = radius > 0 ? radius : std::numeric_limits<double>::infinity();
    // The heap is never empty here: a finite limit is at least 1, and an infinite one is never
    // reached.
    if (static_cast<double>(farthestKept.size()) >= limit) bound = std::min(bound, farthestKept.top());
    // Plane distances only grow from one visit to the next, so the first one that rules out
    // anything nearer than the bound ends the visit.
    if (HXGraphSpatialIndex::tellsNoneNearerThan(planeDistance, bound)) return false;
    const auto candidate = measure(tag);
    // A refused candidate does not end the visit: plane order is not exact ground order, so a
    // later one may still be within the radius.
    if (!candidate || !withinRadius(candidate->first, radius)) return true;
    kept.push_back(*candidate);
    farthestKept.push(candidate->first);
    if (static_cast<double>(farthestKept.size()) > limit) farthestKept.pop();
    return true;
  });
  // Sorting the pairs puts equal distances in order of their number, as the plain pass does. With
  // a limit of 2 and measured distances 5, 3, 4, all three are kept, sorted to 3, 4, 5 and cut to
  // 3, 4. The cut must follow the sort, since candidates arrive in plane order.
  std::sort(kept.begin(), kept.end());
  if (static_cast<double>(kept.size()) > limit) kept.resize(static_cast<std::size_t>(maxResults));
  return kept;
}

bool onFloor(const HXGraphNode& node, std::int64_t floor) {
  return floor == HXGraphSpatialIndex::kAllFloors || node.coordinate().floorId == floor;
}

}  // namespace

// A slot stands for a node and a place in that node's edge list, so the slots hold only as long as
// those lists keep their order. The reference points into the list itself.
const std::shared_ptr<HXGraphEdge>& HXGraph::permanentEdge(std::uint32_t slot) const {
  const auto [u, k] = searchGraph_->permanentSlotOwner(slot);
  return nodes_[u]->mutableEdges()[k];
}

// Searches nodes_ only, so temporary nodes are not returned. A node's id must be its place in
// nodes_, because the ids that come back from either pass are used to index it.
HXGraph::NodeList HXGraph::closestNodesToCoordinate(const HXLocationCoordinate3D& position, double radius,
                                                    std::uint64_t maxResults) {
  const LocationCoordinate& at = position.latLng;
  const auto measure = [&](std::uint64_t id) {
    return HXGeometryHelper::distanceFromCoordinate(at, nodes_[id]->coordinate().latLng);
  };
  std::vector<Candidate> found;
  // The index is built by the first query; others arriving meanwhile wait for it. It takes
  // positions and floors as they are at that moment and is not built again.
  std::call_once(nodeIndexOnce_, [this] {
    std::vector<HXGraphSpatialIndex::Entry> entries;
    entries.reserve(nodes_.size());
    for (const auto& node : nodes_) {
      const auto c = node->coordinate();
      entries.push_back(
          {c.latLng, c.latLng, c.floorId, c.floorId, static_cast<std::uint32_t>(node->nodeId())});
    }
    nodeIndex_ = std::make_unique<HXGraphSpatialIndex>(entries);
  });
  if (nodeIndex_->usable(at)) {
    found = nearestFromIndex(*nodeIndex_, at, position.floorId, radius, maxResults, [&](std::uint32_t id) {
      return std::optional<Candidate>({measure(id), id});
    });
  } else {
    // The index picks the entries of a floor by itself; the plain pass has to check the floor of
    // each node.
    SortedByDistance sorted(maxResults);
    for (const auto& node : nodes_) {
      if (!onFloor(*node, position.floorId)) continue;
      const double d = measure(node->nodeId());
      if (withinRadius(d, radius)) sorted.offer(d, node->nodeId());
    }
    found = sorted.entries();
  }
  NodeList nodes;
  nodes.reserve(found.size());
  for (const auto& [distance, id] : found) nodes.push_back(nodes_[id]);
  return nodes;
}

// Measures to the nearest point of the line between an edge's ends, not to its nodes. One end on
// the floor is enough: an edge from floor 1 to floor 2 is found from both.
HXGraph::EdgeList HXGraph::closestEdgesToCoordinate(const HXLocationCoordinate3D& position, double radius,
                                                    std::uint64_t maxResults) {
  const LocationCoordinate& at = position.latLng;
  const auto measure = [&](const HXGraphEdge& edge) -> std::optional<double> {
    const auto u = nodeAtIndex(edge.u()), v = nodeAtIndex(edge.v());
    if (!u || !v || (!onFloor(*u, position.floorId) && !onFloor(*v, position.floorId))) return std::nullopt;
    const auto nearest =
        HXGeometryHelper::closestCoordinateOnLineSegment(at, u->coordinate().latLng, v->coordinate().latLng);
    return HXGeometryHelper::distanceFromCoordinate(at, nearest);
  };
  std::call_once(edgeIndexOnce_, [this] {
    std::vector<HXGraphSpatialIndex::Entry> entries;
    entries.reserve(searchGraph_->permanentSlotCount());
    // The slot is the entry's tag, which permanentEdge() turns back into the edge when a candidate
    // is measured and again when the result is built.
    for (std::uint32_t slot = 0; slot < searchGraph_->permanentSlotCount(); ++slot) {
      const auto& edge = permanentEdge(slot);
      const auto u = nodes_[edge->u()]->coordinate(), v = nodes_[edge->v()]->coordinate();
      entries.push_back({u.latLng, v.latLng, u.floorId, v.floorId, slot});
    }
    edgeIndex_ = std::make_unique<HXGraphSpatialIndex>(entries);
  });
  EdgeList edges;
  // Temporary edges stand in the edge list between the permanent ones: the plain pass
  // keeps their order.
  if (edgeIndex_->usable(at) && !temporaryGraphEdges_) {
    for (const auto& [distance, slot] :
         nearestFromIndex(*edgeIndex_, at, position.floorId, radius, maxResults, [&](std::uint32_t slot) {
           const auto d = measure(*permanentEdge(slot));
           return d ? std::optional<Candidate>({*d, slot}) : std::nullopt;
         }))
      edges.push_back(permanentEdge(static_cast<std::uint32_t>(slot)));
    return edges;
  }
  const EdgeList& all = this->edges();
  SortedByDistance sorted(maxResults);
  // Here the order among equal distances is the place in the edge list, not the slot.
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto d = measure(*all[i]);
    if (d && withinRadius(*d, radius)) sorted.offer(*d, i);
  }
  for (const auto& [distance, i] : sorted.entries()) edges.push_back(all[i]);
  return edges;
}

// Built on first use and kept, one hit tester per floor. A graph without edges leaves it empty,
// which the caller takes as no result.
const std::optional<HXGraph::EdgeHitTesters>& HXGraph::edgeHitTester() {
  if (edgeHitTester_ || edgeCount_ == 0) return edgeHitTester_;
  EdgeHitTesters testers;
  const HXGraphEdge* last = nullptr;
  for (std::uint32_t slot = 0; slot < searchGraph_->permanentSlotCount(); ++slot) {
    const auto& edge = permanentEdge(slot);
    // The reverse of the edge entered just before has its box.
    if (last && last->u() == edge->v() && last->v() == edge->u()) continue;
    last = edge.get();
    const auto u = nodes_[edge->u()]->coordinate(), v = nodes_[edge->v()]->coordinate();
    const double north = std::max(u.latLng.latitude, v.latLng.latitude);
    const double south = std::min(u.latLng.latitude, v.latLng.latitude);
    const double east = std::max(u.latLng.longitude, v.latLng.longitude);
    const double west = std::min(u.latLng.longitude, v.latLng.longitude);
    // An edge between two floors is entered under both; the break keeps an edge within one floor
    // from being entered twice.
    for (const std::int64_t floor : {u.floorId, v.floorId}) {
      auto& tester = testers[floor];
      if (!tester) tester = CRCommon::ObjectBoundingboxHittester::create();
      tester->addObjectWithBoundingBox(north, east, south, west, static_cast<std::int32_t>(slot));
      if (u.floorId == v.floorId) break;
    }
  }
  edgeHitTester_ = std::move(testers);
  return edgeHitTester_;
}

HXGraph::EdgeList HXGraph::edgesWithBoundingBoxOverlappingNorthEast(const LocationCoordinate& northEast,
                                                                    const LocationCoordinate& southWest,
                                                                    std::int64_t floor) {
  EdgeList edges;
  const auto& testers = edgeHitTester();
  if (!testers) return edges;
  const auto tester = testers->find(floor);
  if (tester == testers->end()) return edges;
  // The corners may come in either order: latitudes 48.2 and 48.1 give north 48.2 and south 48.1
  // whichever is passed first.
  const double north = std::max(northEast.latitude, southWest.latitude);
  const double south = std::min(northEast.latitude, southWest.latitude);
  const double east = std::max(northEast.longitude, southWest.longitude);
  const double west = std::min(northEast.longitude, southWest.longitude);
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  for (const std::int32_t tag : tester->second->objectsOverlappingRect(north, east, south, west)) {
    // The sign is checked before the cast, which would turn a negative tag into a large slot
    // number.
    if (tag < 0 || static_cast<std::uint32_t>(tag) >= searchGraph_->permanentSlotCount()) continue;
    const auto& edge = permanentEdge(static_cast<std::uint32_t>(tag));
    const auto u = nodeAtIndex(edge->u()), v = nodeAtIndex(edge->v());
    // Both ends must be on the floor, stricter than closestEdgesToCoordinate(), so the edges
    // entered under two floors drop out here. The weight is the one last set; nothing here weighs
    // the edge again.
    if (!u || !v || u->coordinate().floorId != floor || v->coordinate().floorId != floor ||
        edge->weight() == HXGraphEdge::kInaccessibleWeight)
      continue;
    // Returns one edge per pair of nodes, whichever direction or parallel edge the tester gives
    // first. The pair is recorded only after the checks above, so a closed edge does not keep out
    // an open one between the same nodes.
    if (seen.contains({edge->u(), edge->v()}) || seen.contains({edge->v(), edge->u()})) continue;
    seen.insert({edge->u(), edge->v()});
    edges.push_back(edge);
  }
  return edges;
}

}  // namespace corvella
