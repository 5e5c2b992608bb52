#include "route_network.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "route_network_builder.h"

namespace sample_venue {
namespace {

using nlohmann::json;

constexpr double kCorridorNodeSpacing = 6.0;  // metres between nodes along a corridor
constexpr double kDoorInset = 0.3;            // a door keeps this far from a room's corner
constexpr double kAdjacent = 0.5;             // a room this close to a corridor opens onto it
constexpr double kOutsideStep = 2.5;          // from an entrance to the path outside it
constexpr double kSpineInset = 4.0;           // the campus path runs this far inside the venue's west edge

struct Box {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  XY centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
};

Box boxOf(const Ring& ring) {
  Box box;
  for (const XY& p : ring) {
    box.x0 = std::min(box.x0, p.x), box.x1 = std::max(box.x1, p.x);
    box.y0 = std::min(box.y0, p.y), box.y1 = std::max(box.y1, p.y);
  }
  return box;
}

struct Corridor {
  Box box;
  std::vector<int> nodes;  // west to east
};

// One floor of one building as the network sees it.
struct Level {
  std::string building;
  int floor = 0;
  std::vector<Corridor> corridors;
};

bool overlapEastWest(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1; }

class CampusNetwork {
 public:
  explicit CampusNetwork(const PlannedVenue& venue) : venue_(venue) {}

  json document() {
    for (const auto& building : venue_.buildings)
      for (const auto& floor : building.floors) addLevel(building, floor.index);
    addShafts();
    addCampusPath();
    joinCorridors();
    return json::array({builder_.network(venue_.graphId, venue_.outline)});
  }

 private:
  void addLevel(const PlannedBuilding& building, int floor) {
    Level level{building.administrativeId, floor, {}};
    const std::string floorName = floorLabel(floor);
    for (const auto& loc : venue_.locations) {
      if (loc.building != level.building || loc.floor != floor || loc.type != "Corridor") continue;
      level.corridors.push_back(corridor(boxOf(loc.polygon.front()), floor, floorName));
    }
    for (const auto& loc : venue_.locations) {
      if (loc.building != level.building || loc.floor != floor) continue;
      if (loc.type == "Corridor") continue;
      if (!loc.polygon.empty())
        addPlace(level, loc, floorName);
      else if (loc.type == "Stairs" || loc.type == "Elevator")
        addConnector(level, loc, floorName);
      else if (loc.type == "Entrance")
        addEntrance(level, building, loc, floorName);
    }
    levels_.push_back(std::move(level));
  }

  Corridor corridor(const Box& box, int floor, const std::string& floorName) {
    Corridor made{box, {}};
    const double y = box.centre().y, from = box.x0 + 0.5, to = box.x1 - 0.5;
    const int steps = std::max(1, static_cast<int>(std::ceil((to - from) / kCorridorNodeSpacing)));
    for (int i = 0; i <= steps; ++i) {
      made.nodes.push_back(builder_.addNode({from + (to - from) * i / steps, y}, floor, floorName));
      if (i > 0) builder_.addEdge(made.nodes[i - 1], made.nodes[i]);
    }
    return made;
  }

  int nearestCorridorNode(const Level& level, const XY& at, const Corridor* only = nullptr) const {
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (const auto& corridor : level.corridors) {
      if (only && &corridor != only) continue;
      for (int node : corridor.nodes) {
        const XY& p = builder_.position(node);
        const double d = std::hypot(p.x - at.x, p.y - at.y);
        if (d < bestDistance) bestDistance = d, best = node;
      }
    }
    return best;
  }

  // A floor without corridors leaves its places unjoined.
  void join(int node, int corridorNode) {
    if (corridorNode >= 0) builder_.addEdge(node, corridorNode);
  }

  // A room opens through a door onto the corridor beside it; an area joins its nearest
  // corridor node directly.
  void addPlace(const Level& level, const PlannedLocation& loc, const std::string& floorName) {
    const int place = builder_.addNode(loc.point, level.floor, floorName);
    const LocationType& type = locationType(loc.type);
    if (type.restrictedToStaff) builder_.restrictNode(place, userRoles().front().id);
    const Box room = boxOf(loc.polygon.front());
    const Corridor* beside = nullptr;
    double doorY = 0;
    for (const auto& corridor : level.corridors) {
      if (room.x1 <= corridor.box.x0 || room.x0 >= corridor.box.x1) continue;
      if (std::fabs(room.y0 - corridor.box.y1) < kAdjacent) beside = &corridor, doorY = room.y0;
      if (std::fabs(room.y1 - corridor.box.y0) < kAdjacent) beside = &corridor, doorY = room.y1;
    }
    if (type.base != BaseType::Room || !beside) {
      join(place, nearestCorridorNode(level, loc.point));
      return;
    }
    const double doorX = std::clamp(room.centre().x, std::max(room.x0, beside->box.x0) + kDoorInset,
                                    std::min(room.x1, beside->box.x1) - kDoorInset);
    const int door = builder_.addNode({doorX, doorY}, level.floor, floorName, Barrier::Door);
    builder_.keep(door);
    const int inside = builder_.addEdge(door, place);
    join(door, nearestCorridorNode(level, {doorX, doorY}, beside));
    // The old server room is closed to all but staff, whatever its type says.
    if (loc.name.at("en") == "Old server room") builder_.restrictEdge(inside, userRoles().front().id);
  }

  void addConnector(const Level& level, const PlannedLocation& loc, const std::string& floorName) {
    const bool elevator = loc.type == "Elevator";
    const int node =
        builder_.addNode(loc.point, level.floor, floorName, elevator ? Barrier::ElevatorDoor : Barrier::None);
    builder_.keep(node);
    join(node, nearestCorridorNode(level, loc.point));
    const std::string alias = loc.aliases.empty() ? "" : loc.aliases.front();
    shafts_[{level.building, loc.type, alias, std::lround(loc.point.x), std::lround(loc.point.y)}]
           [level.floor] = node;
  }

  void addEntrance(const Level& level, const PlannedBuilding& building, const PlannedLocation& loc,
                   const std::string& floorName) {
    const int entrance = builder_.addNode(loc.point, level.floor, floorName, Barrier::Door, kWalkingBoundary);
    builder_.keep(entrance);
    Translations label;
    for (const auto& [lang, name] : building.name)
      label[lang] = name + (lang == "en" ? " entrance" : lang == "da" ? ", indgang" : " 入口");
    builder_.label(entrance, label);
    join(entrance, nearestCorridorNode(level, loc.point));
    const int outside = builder_.addNode({loc.point.x, loc.point.y - kOutsideStep}, level.floor, floorName);
    builder_.addEdge(entrance, outside, {.outside = true});
    outsideNodes_.push_back(outside);
  }

  // Stairs join the floors above each other, the elevator every pair of floors. In Nexus
  // Hall the second staircase runs as an escalator up from the ground floor only.
  void addShafts() {
    for (const auto& [key, floors] : shafts_) {
      const auto& [building, type, alias, x, y] = key;
      for (auto lower = floors.begin(); lower != floors.end(); ++lower) {
        for (auto upper = std::next(lower); upper != floors.end(); ++upper) {
          const int storeys = upper->first - lower->first;
          if (type == "Elevator") {
            builder_.addEdge(lower->second, upper->second, {.highway = "elevator", .length = 3.5 * storeys});
          } else if (upper == std::next(lower)) {
            const bool escalator = building == "NEX" && alias == "S2" && lower->first == 0;
            builder_.addEdge(lower->second, upper->second,
                             escalator ? EdgeOptions{.highway = "escalator", .length = 10, .oneway = true}
                                       : EdgeOptions{.highway = "steps", .length = 7});
          }
        }
      }
    }
  }

  // A path outside along the venue's west side joins the entrances.
  void addCampusPath() {
    const double spineX = boxOf(venue_.outline).x0 + kSpineInset;
    std::vector<std::pair<double, int>> spine;
    for (int outside : outsideNodes_) {
      const XY at = builder_.position(outside);
      const int node = builder_.addNode({spineX, at.y}, 0, floorLabel(0));
      builder_.addEdge(outside, node, {.outside = true, .speedFactor = 1100});
      spine.emplace_back(at.y, node);
    }
    std::sort(spine.begin(), spine.end());
    for (std::size_t i = 1; i < spine.size(); ++i)
      builder_.addEdge(spine[i - 1].second, spine[i].second, {.outside = true, .speedFactor = 1100});
  }

  // The corridors of one floor run side by side, with two rows of rooms between each
  // pair; a passage at their west ends, by the first staircase, joins each corridor to the
  // next one north, as in any building whose wings are walked without going outside.
  void joinCorridors() {
    for (Level& level : levels_) {
      auto& corridors = level.corridors;
      std::sort(corridors.begin(), corridors.end(),
                [](const Corridor& a, const Corridor& b) { return a.box.y0 < b.box.y0; });
      for (std::size_t i = 0; i < corridors.size(); ++i) {
        for (std::size_t j = i + 1; j < corridors.size(); ++j) {
          if (!overlapEastWest(corridors[i].box, corridors[j].box)) continue;
          builder_.addEdge(corridors[i].nodes.front(), corridors[j].nodes.front());
          break;
        }
      }
    }
  }

  const PlannedVenue& venue_;
  RouteNetworkBuilder builder_;
  std::vector<Level> levels_;
  std::map<std::tuple<std::string, std::string, std::string, long, long>, std::map<int, int>> shafts_;
  std::vector<int> outsideNodes_;
};

}  // namespace

nlohmann::json routeNetworkDocument(const PlannedVenue& venue) { return CampusNetwork(venue).document(); }

}  // namespace sample_venue
