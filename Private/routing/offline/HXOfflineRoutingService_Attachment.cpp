// Attaching a route's origin and destination to a route graph: the room at a point, the
// edge each end joins, and the temporary nodes and edges that lead onto those edges.
#include <algorithm>
#include <limits>

#include "Private/data/services/HXServices.h"
#include "Private/routing/Graph/HXManualGraphProperties.h"
#include "Private/routing/network/HXRouteNetwork.h"
#include "Private/routing/offline/HXOfflineRoutingService.h"
#include "Public/data/geometry/HXGeometryHelper.h"
#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/locations/HXFilter.h"
#include "Public/data/records/HXLocation.h"
#include "platform/foundation/text.h"

namespace corvella {
namespace {

// Half the side of the box a point's locations are searched in, in degrees.
constexpr double kPointBoxHalfSide = 0.000001;

// A node id the graph does not hold gives latitude 0, longitude 0, so the caller gets a position
// in every case but no sign that the node was missing.
platform::LocationCoordinate positionOf(const HXGraph& graph, std::uint64_t nodeId) {
  const auto node = graph.nodeAtIndex(nodeId);
  return node ? node->coordinate().latLng : platform::LocationCoordinate{0, 0};
}

// Millimetres between two positions, cut to a whole number, as every edge length.
std::uint64_t lengthInMillimetres(const platform::LocationCoordinate& a,
                                  const platform::LocationCoordinate& b) {
  // The cast drops the fraction: 1.2349 m becomes 1234.9 and then 1234, and two positions less
  // than a millimetre apart give 0.
  return static_cast<std::uint64_t>(HXGeometryHelper::distanceFromCoordinate(a, b) * 1000.0);
}

// A one-way temporary edge from one node to another along the way of `along` (its context
// and way type), as long as the straight line between the nodes.
std::shared_ptr<HXGraphEdge> temporaryEdge(const HXGraphNode& from, const HXGraphNode& to,
                                           const HXGraphEdge& along) {
  const auto length = lengthInMillimetres(from.coordinate().latLng, to.coordinate().latLng);
  return HXGraphEdge::newGraphEdgeBetween(
      from.nodeId(), to.nodeId(),
      HXManualGraphEdgeProperties::newDirectedGraphEdgePropertiesWithContext(along.context(), along.highway(),
                                                                             length));
}

// One end's temporary nodes and edges.
struct AttachedSide {
  std::shared_ptr<HXGraphNode> pointNode;
  std::shared_ptr<HXGraphNode> connectionNode;
  HXGraph::EdgeList edges;
  // A node of the graph itself, one of the two ends of the joined edge. It is reported to the
  // caller and is not one of the temporary nodes.
  std::shared_ptr<HXGraphNode> closestNode;
};

// The side of `point` joined to `edge`, its nodes taking `firstId` and the next id; none
// when the edge or one of its nodes is missing. The origin leads onto the edge, the
// destination is reached from it.
std::optional<AttachedSide> attachSide(const HXLocationCoordinate3D& point,
                                       const std::shared_ptr<HXGraphEdge>& edge, const HXGraph& graph,
                                       std::uint64_t firstId, bool isOrigin) {
  if (!edge) return std::nullopt;
  const auto u = graph.nodeAtIndex(edge->u());
  const auto v = graph.nodeAtIndex(edge->v());
  if (!u || !v) return std::nullopt;
  const auto nearest = HXGeometryHelper::closestCoordinateOnLineSegment(point.latLng, u->coordinate().latLng,
                                                                        v->coordinate().latLng);
  // The connection takes the floor of the point, not that of the edge's nodes.
  const HXLocationCoordinate3D connection{nearest, point.floorId};
  const auto properties = HXManualGraphNodeProperties::newGraphNodePropertiesWithFloorname(u->floorname());
  AttachedSide side;
  // The point's own node never allows path optimisation, whatever the edge's nodes allow, while
  // the connection node below allows it as soon as one of them does.
  side.pointNode = HXGraphNode::newWithId(firstId, point, properties, isOrigin ? "start" : "end",
                                          /*allowPathOptimization=*/false);
  side.connectionNode = HXGraphNode::newWithId(firstId + 1, connection, properties,
                                               isOrigin ? "start-edge-connect" : "end-edge-connect",
                                               u->allowPathOptimization() || v->allowPathOptimization());
  const auto makeEdge = [&](const HXGraphNode& from, const HXGraphNode& to) {
    side.edges.push_back(temporaryEdge(from, to, *edge));
  };
  const auto& node = *side.pointNode;
  const auto& connect = *side.connectionNode;
  if (isOrigin) {
    makeEdge(node, connect);
    makeEdge(connect, *u);
  } else {
    makeEdge(connect, node);
    makeEdge(*u, connect);
  }
  side.closestNode = u;
  if (v->edgeToNode(*u)) {
    if (isOrigin) {
      makeEdge(connect, *v);
    } else {
      makeEdge(*v, connect);
    }
    // Both distances start at the connection, not at the given point, and the test is strict, so u
    // stays the closest node on a tie.
    if (HXGeometryHelper::distanceFromCoordinate(nearest, v->coordinate().latLng) <
        HXGeometryHelper::distanceFromCoordinate(nearest, u->coordinate().latLng))
      side.closestNode = v;
  }
  return side;
}

// When both ends join the same way between two nodes (one edge, or the two directions of
// a two-way one), the way between their connection points: without it the search only
// finds the detour over one of the way's ends and back. None for two different ways, or
// for a one-way way whose destination lies behind the origin.
std::shared_ptr<HXGraphEdge> wayBetweenConnections(const AttachedSide& origin, const HXGraphEdge& originEdge,
                                                   const AttachedSide& destination,
                                                   const HXGraphEdge& destinationEdge, const HXGraph& graph) {
  // Both sides must have been attached before this runs. attachSide gives none when an end of its
  // edge is missing, which is why uNode and vNode are used below without a check.
  const auto u = originEdge.u(), v = originEdge.v();
  const bool sameWay = (destinationEdge.u() == u && destinationEdge.v() == v) ||
                       (destinationEdge.u() == v && destinationEdge.v() == u);
  if (!sameWay) return nullptr;
  const auto uNode = graph.nodeAtIndex(u), vNode = graph.nodeAtIndex(v);
  // Past the sameWay test, a destination edge that starts at v runs v to u, which is proof enough
  // of the other direction. Otherwise the graph is asked for an edge from v back to u.
  const bool twoWay = destinationEdge.u() == v || vNode->edgeToNode(*uNode);
  const auto fromU = [&](const AttachedSide& side) {
    return HXGeometryHelper::distanceFromCoordinate(uNode->coordinate().latLng,
                                                    side.connectionNode->coordinate().latLng);
  };
  // The distance from u orders the two connections along a one-way edge. With the origin 6 m from
  // u and the destination 2 m from it, 2 < 6 gives none. With the destination at 9 m the edge is
  // made, about 3000 mm long. Equal distances still give an edge, of length 0.
  if (!twoWay && fromU(destination) < fromU(origin)) return nullptr;
  // Only the direction from origin to destination is made, with the context and way type of the
  // origin's edge.
  return temporaryEdge(*origin.connectionNode, *destination.connectionNode, originEdge);
}

}  // namespace

// Works in two steps: a tiny box around the coordinate fetches candidates from the location
// service, then each candidate's geometry decides whether it really holds the coordinate. The
// answer runs from the smallest area to the largest, so the innermost location comes first. It is
// empty when no search is installed or nothing matches.
std::vector<std::shared_ptr<HXLocation>> HXOfflineRoutingService::findLocationsAtCoordinate(
    const platform::LocationCoordinate& coordinate, std::int32_t floor) {
  std::vector<HXFilter> filters(1);
  auto& filter = filters.front();
  auto bounds = std::make_shared<HXMapExtend>();
  bounds->setNorth(coordinate.latitude + kPointBoxHalfSide);
  bounds->setSouth(coordinate.latitude - kPointBoxHalfSide);
  bounds->setEast(coordinate.longitude + kPointBoxHalfSide);
  bounds->setWest(coordinate.longitude - kPointBoxHalfSide);
  filter.setBounds(std::move(bounds));
  filter.setFloor(floor);
  // No practical limit, because the candidates are sorted out and ordered only after the search,
  // and a cut list could lack the smallest location.
  filter.setTake(std::numeric_limits<std::uint64_t>::max());
  filter.setIgnoreLocationSearchableStatus(true);

  std::vector<std::shared_ptr<HXLocation>> found;
  const auto& search = HXServices::current()->locations.locationsUsingFilters;
  if (!search) return found;
  auto answers = search(filters);
  // One filter was sent, so only the first list of the answer is read.
  if (answers.empty()) return found;
  for (auto& location : answers.front()) {
    if (!location) continue;
    // A location without a type passes this test and is judged by its base type and geometry
    // alone.
    const auto type = location->type().value_or("");
    if (platform::equalsIgnoringCase(type, "building") || platform::equalsIgnoringCase(type, "venue"))
      continue;
    const auto baseType = location->baseType();
    if (baseType == HXLocationBaseTypePoi || baseType == HXLocationBaseTypeArea) continue;
    const auto geometry = location->hx_effectiveGeometry();
    // Overlapping the box is not enough: a location beside the point can touch it too. A location
    // without geometry is dropped as well.
    if (!geometry || !geometry->containsCoordinate(coordinate)) continue;
    // The pointer is moved out of the answer, which is not read again after the loop.
    found.push_back(std::move(location));
  }
  // The stable sort keeps the service's order for equal areas: 12, 40, 12 becomes the first 12,
  // the second 12, then 40.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a->area() < b->area(); });
  return found;
}

// Finds the nearest usable edge that can be reached from the coordinate without leaving the room.
// Candidates come from the bounding box of the room's outline, and the room's effective geometry
// then decides which of them count. The result is null when the room or graph is missing, when the
// room has no geometry, outline or box, or when no edge passes every test.
std::shared_ptr<HXGraphEdge> HXOfflineRoutingService::getClosestGraphEdgeInRoom(
    const std::shared_ptr<HXLocation>& room, const std::shared_ptr<HXGraph>& graph,
    const platform::LocationCoordinate& coordinate, std::int32_t floor, const HXAccessTokens& accessTokens) {
  if (!room || !graph) return nullptr;
  const auto area = room->hx_effectiveGeometry();
  if (!area) return nullptr;
  std::shared_ptr<HXPolygonGeometry> outline;
  // For a multipolygon the first polygon supplies the box, and the room's single polygon is used
  // only when there is none. The outline serves the box alone; the containment tests below use
  // `area`.
  if (const auto& multi = room->hx_multiPolygon(); multi && !multi->polygons().empty())
    outline = multi->polygons().front();
  if (!outline) outline = room->hx_polygon();
  if (!outline) return nullptr;
  // [west, south, east, north]
  const auto box = outline->bbox();
  if (!box || box->size() < 4) return nullptr;
  // The box lists longitude before latitude, while a coordinate takes latitude first, hence the
  // crossed indexes. A box of [12.56, 55.67, 12.58, 55.69] gives north-east {55.69, 12.58} and
  // south-west {55.67, 12.56}.
  const platform::LocationCoordinate northEast{(*box)[3], (*box)[2]};
  const platform::LocationCoordinate southWest{(*box)[1], (*box)[0]};

  std::shared_ptr<HXGraphEdge> best;
  double bestDistance = std::numeric_limits<double>::max();
  for (const auto& edge : graph->edgesWithBoundingBoxOverlappingNorthEast(northEast, southWest, floor)) {
    if (!edge->isAccessibleWithAccessTokens(accessTokens)) continue;
    const auto u = positionOf(*graph, edge->u());
    const auto v = positionOf(*graph, edge->v());
    // One end in the room is enough, which keeps edges that lead through a door. An edge that only
    // crosses the room, with both ends outside, is passed over.
    if (!area->containsCoordinate(u) && !area->containsCoordinate(v)) continue;
    const auto nearest = HXGeometryHelper::closestCoordinateOnLineSegment(coordinate, u, v);
    const double distance = HXGeometryHelper::distanceFromCoordinate(coordinate, nearest);
    // The straight line to the edge has to stay inside the room, or the route would begin through
    // a wall. The distance is compared first, so the line test runs only for edges nearer than the
    // best so far. Of equally near edges the first one stays.
    if (distance < bestDistance && area->containsLineSegmentFromCoordinate(coordinate, nearest)) {
      best = edge;
      bestDistance = distance;
    }
  }
  return best;
}

// Prefers an edge inside the room and keeps the coordinate exactly as given. Only when the room
// offers none, which includes a null room, does the whole network look for its closest edge, and
// then the attachment may sit at a moved position. The floor is the requested one in both cases.
std::optional<HXGraphAttachmentPoint> HXOfflineRoutingService::attachmentForPoint(
    const std::shared_ptr<HXLocation>& room, const HXRouteNetwork& network,
    const platform::LocationCoordinate& coordinate, std::int32_t floor, const HXAccessTokens& accessTokens) {
  if (auto edge = getClosestGraphEdgeInRoom(room, network.graph(), coordinate, floor, accessTokens))
    return HXGraphAttachmentPoint{std::move(edge), {coordinate, floor}};
  // Starts out as the given point, so that position stands if the network search does not write
  // another.
  HXLocationCoordinate3D moved{coordinate, floor};
  auto edge = network.closestEdgeInGraphFromCoordinate(coordinate, floor, nullptr, &moved, accessTokens);
  if (!edge) return std::nullopt;
  return HXGraphAttachmentPoint{std::move(edge), {moved.latLng, floor}};
}

// Builds both sides first and changes the graph's temporary part only once both exist. When either
// end cannot be joined the answer is none and the graph has been cleared of temporary nodes and
// edges. A closest node is written for each side that did attach, so one of them can be set even
// then.
std::optional<HXGraph::NodeList> HXOfflineRoutingService::connectStartPoint(
    const HXLocationCoordinate3D& startPoint, const std::shared_ptr<HXGraphEdge>& startEdge,
    const HXLocationCoordinate3D& endPoint, const std::shared_ptr<HXGraphEdge>& endEdge, HXGraph& graph,
    std::shared_ptr<HXGraphNode>& closestStartNode, std::shared_ptr<HXGraphNode>& closestEndNode) {
  // What an earlier route left behind goes first, since the graph holds temporary nodes for one
  // route at a time here.
  graph.clearTemporaryGraphNodesAndEdges();
  std::uint64_t nextId = graph.nodeIdForFirstTemporaryGraphNode();
  const auto origin = attachSide(startPoint, startEdge, graph, nextId, /*isOrigin=*/true);
  if (origin) {
    closestStartNode = origin->closestNode;
    // Each side uses two ids. With a first id of 500 the origin takes 500 and 501 and the
    // destination 502 and 503. Without an origin the destination is still tried, from 500, to
    // report its closest node.
    nextId += 2;
  }
  const auto destination = attachSide(endPoint, endEdge, graph, nextId, /*isOrigin=*/false);
  if (destination) closestEndNode = destination->closestNode;
  if (!origin || !destination) return std::nullopt;

  // Listed in id order, from the first temporary id to that id plus three.
  HXGraph::NodeList nodes{origin->pointNode, origin->connectionNode, destination->pointNode,
                          destination->connectionNode};
  HXGraph::EdgeList edges = origin->edges;
  edges.insert(edges.end(), destination->edges.begin(), destination->edges.end());
  // Both edges can be dereferenced here, because attachSide gives none for a null edge and the
  // return above has dealt with that.
  if (auto direct = wayBetweenConnections(*origin, *startEdge, *destination, *endEdge, graph))
    edges.push_back(std::move(direct));
  graph.setTemporaryGraphNodes(nodes, edges);
  // Only the two point nodes are returned, origin first; the connection nodes are reached through
  // the temporary edges.
  return HXGraph::NodeList{origin->pointNode, destination->pointNode};
}

}  // namespace corvella
