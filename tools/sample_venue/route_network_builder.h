#pragma once
// Builds a route-network document in the backend's compact layout: node rows of
// coordinates in 1e-7 degrees, a floor index and property columns; edge rows of two node
// ids and property columns; texts once, in the mappings' value tables.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalogue.h"
#include "venue_plan.h"

namespace sample_venue {

enum class Barrier { None, Door, ElevatorDoor };
inline constexpr int kWalkingBoundary = 2;

struct EdgeOptions {
  std::string highway = "footway";
  bool outside = false;  // context "OutsideOnVenue" rather than "InsideBuilding"
  double length = -1;    // metres; below 0: the straight distance between the nodes
  int speedFactor = 0;   // thousandths; 0: none
  int waittime = 0;      // seconds
  bool oneway = false;
};

class RouteNetworkBuilder {
 public:
  int addNode(const XY& at, int floor, const std::string& floorName, Barrier barrier = Barrier::None,
              int boundary = 0);
  int addEdge(int u, int v, const EdgeOptions& options = {});
  void restrictNode(int node, const std::string& role) { nodeAccess_[node].push_back(role); }
  void restrictEdge(int edge, const std::string& role) { edgeAccess_[edge].push_back(role); }
  void label(int node, const Translations& texts) { labels_[node] = texts; }
  void keep(int node) { immutable_.push_back(node); }

  std::size_t nodeCount() const { return nodes_.size(); }
  std::size_t edgeCount() const { return edges_.size(); }
  const XY& position(int node) const { return positions_[static_cast<std::size_t>(node)]; }

  // The network object, with the venue's outline as its area.
  nlohmann::json network(const std::string& graphId, const Ring& area) const;

 private:
  static int tableIndex(std::vector<std::string>& table, const std::string& text);

  std::vector<nlohmann::json> nodes_;
  std::vector<nlohmann::json> edges_;
  std::vector<XY> positions_;
  std::vector<std::string> floorNames_;
  std::vector<std::string> highways_;
  std::map<int, std::vector<std::string>> nodeAccess_, edgeAccess_;
  std::map<int, Translations> labels_;
  std::vector<int> immutable_;
};

}  // namespace sample_venue
