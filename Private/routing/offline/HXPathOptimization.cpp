/*
 * Cuts a found route into per-room stretches and passes them to the location core, which may merge
 * their edges. optimizePath drives the work: it checks strategy and path, looks up a room per
 * node, groups obstacles by room id, builds the stretches and adds the core's edges to the result.
 * The lists run in step, edge i joining nodes i and i + 1 with one room per node, and the cutting
 * depends on it. A failed check or an exception from the core returns the route as found. The
 * strategy is process-wide; a room cache is shared only if the caller passes one.
 */
#include "Private/routing/offline/HXPathOptimization.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>

#include "Private/data/services/HXServices.h"
#include "Public/data/geometry/HXGeometryContainmentMetadata.h"
#include "Public/data/geometry/HXGeometryQueryProtocol.h"
#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/locations/HXFilter.h"
#include "Public/data/records/HXLocation.h"
#include "platform/foundation/log.h"

namespace corvella {
namespace {

// Half the side of the box a node's locations are searched in, in degrees.
constexpr double kNodeBoxHalfSide = 1e-7;
// The largest 32-bit unsigned number, which the location core reads as no limit.
constexpr std::uint64_t kTakeAll = 4294967295u;
// An edge ending this close outside its room still belongs to the room's stretch.
constexpr double kRoomBoundaryToleranceMetres = 0.1;
// The core's own wall margin.
constexpr float kCoreWallMargin = -1.0f;

// Made on first use and atomic, so the strategy can be read and set from different threads without
// a lock.
std::atomic<HXPathOptimizationStrategy>& strategySetting() {
  static std::atomic<HXPathOptimizationStrategy> strategy{HXPathOptimizationStrategyLineOfSight |
                                                          HXPathOptimizationStrategyPreventOvershoot};
  return strategy;
}

// The polygon of the room that outlines a stretch at the coordinate: its polygon, else the
// polygon of its multipolygon holding the coordinate (holes aside), else none.
std::shared_ptr<HXPolygonGeometry> outlineAt(const HXLocation& room,
                                             const platform::LocationCoordinate& coordinate) {
  // A single polygon is returned without testing the coordinate; only the parts of a multipolygon
  // are tested.
  if (room.hx_polygon()) return room.hx_polygon();
  const auto& multi = room.hx_multiPolygon();
  if (!multi) return nullptr;
  for (const auto& polygon : multi->polygons())
    if (polygon && polygon->containsCoordinate(coordinate, /*ignorePolygonHoles=*/true)) return polygon;
  return nullptr;
}

// The room's id; none for the placeholder of nodes without a room.
std::optional<std::string> roomIdOf(const HXLocation& room) {
  return room.baseType() == HXLocationBaseTypeRoom ? room.locationId() : std::nullopt;
}

// The room of every node (none for a node without one): the smallest room on the node's
// floor that contains it, the first found of equal ones.
std::vector<std::shared_ptr<HXLocation>> roomsOfNodes(const HXGraph::NodeList& nodes) {
  // One filter per node, all sent in a single search, so that answer i belongs to node i. The
  // filters name no floor, which is why the floor is compared further down.
  std::vector<HXFilter> filters(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // A null node still gets a filter, at the default position, to keep the indexes in step; its
    // answers are skipped later.
    const auto position = nodes[i] ? nodes[i]->coordinate().latLng : platform::LocationCoordinate{};
    auto bounds = std::make_shared<HXMapExtend>();
    bounds->setNorth(position.latitude + kNodeBoxHalfSide);
    bounds->setSouth(position.latitude - kNodeBoxHalfSide);
    bounds->setEast(position.longitude + kNodeBoxHalfSide);
    bounds->setWest(position.longitude - kNodeBoxHalfSide);
    filters[i].setBounds(std::move(bounds));
    filters[i].setTake(kTakeAll);
    filters[i].setIgnoreLocationSearchableStatus(true);
    // Inactive and unsearchable rooms count too, since a node lies in its room whatever the room's
    // status.
    filters[i].setIgnoreLocationActiveStatus(true);
  }
  std::vector<std::vector<std::shared_ptr<HXLocation>>> found;
  if (const auto& search = HXServices::current()->locations.locationsUsingFilters; search && !nodes.empty())
    found = search(filters);

  // Floors, buildings and venues rank after rooms and never become a node's
  // room, so only rooms are tested, and only those smaller than the one in hand: the
  // containment test is the costly part of a request's room lookup.
  std::vector<std::shared_ptr<HXLocation>> rooms(nodes.size());
  // The second bound covers an unset search and a short answer: the remaining nodes simply keep no
  // room.
  for (std::size_t i = 0; i < nodes.size() && i < found.size(); ++i) {
    if (!nodes[i]) continue;
    const auto coordinate = nodes[i]->coordinate();
    std::shared_ptr<HXLocation> smallest;
    double smallestArea = 0;
    for (const auto& location : found[i]) {
      if (!location || location->baseType() != HXLocationBaseTypeRoom ||
          location->floor() != static_cast<double>(coordinate.floorId))
        continue;
      const auto geometry = location->hx_effectiveGeometry();
      // The strict comparison keeps the first of equal rooms. For areas 40, 12, 12 that all hold
      // the node, 40 is taken, the first 12 replaces it, and the second fails 12 < 12 before its
      // containment is tested.
      if (!geometry || (smallest && !(geometry->area() < smallestArea))) continue;
      if (!geometry->containsCoordinate(coordinate.latLng)) continue;
      smallest = location;
      smallestArea = geometry->area();
    }
    if (smallest) rooms[i] = smallest;
  }
  return rooms;
}

void logUnoptimised(const std::string& reason) {
  platform::devLog("The route is left as found: " + reason, platform::LogLevel::Warning);
}

}  // namespace

HXPathOptimizationStrategy HXPathOptimization::pathOptimizationStrategy() { return strategySetting().load(); }

// Applies to calls that read the strategy afterwards; an optimisation that has already read it
// finishes with the old value.
void HXPathOptimization::setPathOptimizationStrategy(HXPathOptimizationStrategy strategy) {
  strategySetting().store(strategy);
}

CRCommon::PathOptimizationStrategy HXPathOptimization::crPathOptimizationStrategyFromHX(
    HXPathOptimizationStrategy strategy) {
  // Moves each option one bit up and sets bit 1 for BASIC. Strategy 3 gives 1 + 2 + (6 & 12) = 7,
  // strategy 4 gives 1 + 0 + (8 & 12) = 9, and strategy 7 gives 1 + 2 + (14 & 12) = 15. The mask
  // drops option bits above 4.
  return static_cast<CRCommon::PathOptimizationStrategy>(1 + 2 * (strategy & 1) + ((2 * strategy) & 12));
}

std::shared_ptr<HXRouteGraphResult> HXPathOptimization::optimizePath(
    const HXGraph::EdgeList& edges, const HXGraph::NodeList& nodes,
    const std::shared_ptr<HXRouteLayerService>& obstacles, bool routeNetworkAllowsOptimization,
    const std::shared_ptr<HXNodeRoomCache>& roomCache) {
  // Filled with the path as found before any check, so every early return below can hand it back
  // unchanged.
  auto result =
      std::make_shared<HXRouteGraphResult>(HXRouteGraphResult::EdgeList(edges.begin(), edges.end()),
                                           HXRouteGraphResult::NodeList(nodes.begin(), nodes.end()));
  // Kept in a local so that the checks here and the flags given to the core agree even if the
  // setting changes meanwhile.
  const auto strategy = pathOptimizationStrategy();
  if (!(strategy & (HXPathOptimizationStrategyLineOfSight | HXPathOptimizationStrategyPreventOvershoot)))
    return result;
  if (!routeNetworkAllowsOptimization && !(strategy & HXPathOptimizationStrategySeparateOutsideOnVenue))
    return result;
  if (nodes.size() < 2) return result;
  // Later steps index nodes by edge number and dereference every entry without testing, so the
  // counts and the pointers are settled here.
  if (edges.size() + 1 != nodes.size() ||
      std::any_of(edges.begin(), edges.end(), [](const auto& e) { return !e; }) ||
      std::any_of(nodes.begin(), nodes.end(), [](const auto& n) { return !n; })) {
    logUnoptimised("its edges do not join its nodes");
    return result;
  }

  const auto rooms = getLocationsFromNodePath(nodes, roomCache);
  std::vector<std::string> roomIds;
  // An id is added once per node, so it repeats for a room with several nodes. Nodes on the
  // placeholder add none.
  for (const auto& room : rooms)
    if (const auto id = roomIdOf(*room)) roomIds.push_back(*id);
  ObstaclePolygons obstaclesByRoom;
  if (obstacles) {
    for (const auto& obstacle : obstacles->obstaclesForLocationsWithIds(roomIds)) {
      if (!obstacle || !obstacle->geometry()) continue;
      // An obstacle listed for several rooms is filed under each of them and becomes a hole in
      // each one's outline.
      for (const auto& roomId : obstacle->roomIdList())
        obstaclesByRoom[roomId].push_back(obstacle->geometry());
    }
  }

  const auto segments = roomPathSegments(edges, nodes, rooms, obstaclesByRoom);
  std::vector<CRCommon::Edge> optimised;
  try {
    optimised = CRCommon::PathOptimization::create()->optimizePathEx(
        segments, crPathOptimizationStrategyFromHX(strategy), kCoreWallMargin);
  } catch (const std::exception& failure) {
    logUnoptimised(std::string("path optimisation failed: ") + failure.what());
    return result;
  }
  // Reached only after the core has returned normally, so a failure never leaves a partly filled
  // result. An empty answer adds nothing.
  for (const auto& edge : optimised) result->addCREdge(edge);
  return result;
}

// Take rooms A, A, B, B and edges e1, e2, e3. If the third node is inside A or just outside it,
// the stretches are A with e1, e2 and B with e3. Otherwise they are A with e1 and B with e2, e3.
// Lists whose sizes do not fit together give no stretches.
std::vector<CRCommon::RoomPathSegment> HXPathOptimization::roomPathSegments(
    const HXGraph::EdgeList& edges, const HXGraph::NodeList& nodes,
    const std::vector<std::shared_ptr<HXLocation>>& rooms, const ObstaclePolygons& obstaclesByRoom) {
  std::vector<CRCommon::RoomPathSegment> segments;
  const std::size_t n = nodes.size();
  if (n < 2 || edges.size() + 1 != n || rooms.size() != n) return segments;

  static const std::vector<std::shared_ptr<HXPolygonGeometry>> kNoObstacles;
  std::vector<CRCommon::Edge> open;
  std::size_t openFrom = 0;  // the node the open stretch starts at
  // Ends the open stretch: the room comes from `roomNode`, but its outline is picked at the
  // stretch's first node, `openFrom`, which must therefore be updated only after this call.
  const auto close = [&](std::size_t roomNode) {
    const auto& room = *rooms[roomNode];
    const auto roomId = roomIdOf(room);
    const auto outline = outlineAt(room, nodes[openFrom]->coordinate().latLng);
    if (roomId && !outline)
      platform::devLog("Room " + *roomId + " has no outline at the route: its stretch is left as found",
                       platform::LogLevel::Info);
    const auto listed = roomId ? obstaclesByRoom.find(*roomId) : obstaclesByRoom.end();
    segments.push_back(
        {crPolygonForRoomPolygon(outline, listed == obstaclesByRoom.end() ? kNoObstacles : listed->second),
         std::move(open)});
    // The edges were moved out above, and a moved-from vector has no promised content, so it is
    // emptied before reuse.
    open.clear();
  };
  for (std::size_t k = 1; k < n; ++k) {
    open.push_back(edges[k - 1]->crEdgeWithNodeU(nodes[k - 1]->crNode(), nodes[k]->crNode()));
    // Compares the location objects, not their ids. Nodes without a room share one placeholder, so
    // neighbours among them form a stretch as well.
    if (rooms[k - 1] == rooms[k]) {
      if (k == n - 1) close(k - 1);
      continue;
    }
    // The route leaves room(k - 1) here: is node k still (nearly) inside it?
    const auto coordinate = nodes[k]->coordinate().latLng;
    const auto outline = outlineAt(*rooms[k - 1], nodes[k - 1]->coordinate().latLng);
    HXGeometryContainmentMetadata metadata;
    // The order matters: the containment call fills in the distance that the second test reads. A
    // node 0.05 m outside counts as inside, one exactly 0.1 m outside does not, and without an
    // outline nothing does.
    const bool inside = outline && (outline->containsCoordinate(coordinate, false, &metadata) ||
                                    metadata.distance() < kRoomBoundaryToleranceMetres);
    if (inside) {
      close(k - 1);
      openFrom = k;
    } else {
      // The leaving edge is set aside, the room closed without it, and the edge then opens the
      // next stretch, which starts at node k - 1. If it was the only open edge, the room's stretch
      // has no edges.
      auto leaving = std::move(open.back());
      open.pop_back();
      close(k - 1);
      open.push_back(std::move(leaving));
      openFrom = k - 1;
    }
  }
  // Edges remain only when the last edge left its room and ended clearly outside; they go to the
  // last node's room.
  if (!open.empty()) close(n - 1);
  return segments;
}

std::vector<std::shared_ptr<HXLocation>> HXPathOptimization::getLocationsFromNodePath(
    const HXGraph::NodeList& nodes, const std::shared_ptr<HXNodeRoomCache>& roomCache) {
  std::vector<std::shared_ptr<HXLocation>> rooms;
  const auto& revisionOf = HXServices::current()->locations.locationsRevision;
  // Without a revision there is no telling whether cached rooms are still current, so the cache is
  // then left aside.
  if (roomCache && revisionOf) {
    // Read before the search: rooms found after a change are never kept under the
    // revision from before it.
    const auto revision = revisionOf();
    std::vector<std::size_t> missing;
    roomCache->lookup(nodes, revision, rooms, missing);
    if (!missing.empty()) {
      HXGraph::NodeList unknown;
      unknown.reserve(missing.size());
      for (const auto i : missing) unknown.push_back(nodes[i]);
      const auto found = roomsOfNodes(unknown);
      // Puts the answers back in place: with nodes 2 and 5 missing, found[0] goes to rooms[2] and
      // found[1] to rooms[5].
      for (std::size_t k = 0; k < missing.size(); ++k) rooms[missing[k]] = found[k];
      roomCache->keep(nodes, missing, rooms, revision);
    }
  } else {
    rooms = roomsOfNodes(nodes);
  }
  // Made anew for each call and filled in after the cache has been served, so a placeholder never
  // enters the cache. An old one among the rooms would differ from this call's and split a stretch
  // of roomless nodes.
  const auto placeholder = std::make_shared<HXLocation>();
  for (auto& room : rooms)
    if (!room) room = placeholder;
  return rooms;
}

CRCommon::Polygon HXPathOptimization::crPolygonForRoomPolygon(
    const std::shared_ptr<HXPolygonGeometry>& roomPolygon,
    const std::vector<std::shared_ptr<HXPolygonGeometry>>& obstaclePolygons) {
  CRCommon::Polygon polygon = roomPolygon ? roomPolygon->crPolygon() : emptyPolygon();
  for (const auto& obstacle : obstaclePolygons) {
    if (!obstacle) continue;
    auto hole = obstacle->crPolygon().outerRing;
    // Reversing turns the ring A, B, C, A into A, C, B, A, the opposite winding that sets a hole
    // apart from an outer ring. Only the obstacle's outer ring is used; its own holes are ignored.
    std::reverse(hole.coordinates.begin(), hole.coordinates.end());
    polygon.innerRings.push_back(std::move(hole));
  }
  return polygon;
}

}  // namespace corvella
