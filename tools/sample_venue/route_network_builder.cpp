/*
 * Collects route network nodes and edges as compact JSON rows and assembles them into one network
 * document. addNode() and addEdge() return row positions, which serve as the ids for later edges,
 * labels and restrictions, so nodes must be added before the edges that join them. Repeated texts
 * go into lookup tables, and rows leave out trailing values that are not needed.
 * routeNetworkCounts() reads a finished document back and depends on the same column order.
 */
#include "route_network_builder.h"

#include <algorithm>
#include <cmath>

#include "geo.h"
#include "route_network.h"

namespace sample_venue {
namespace {

using nlohmann::json;

// Rounds instead of truncating, because a product such as 55.7856 * 1e7 may land just below the
// whole number 557856000.
std::int64_t e7(double degrees) { return std::llround(degrees * 1e7); }

// "0-4,7,9-12" for the sorted ids.
std::string rangeText(std::vector<int> ids) {
  // Duplicates must go before the scan: a repeated id is not one more than its predecessor and
  // would split a run. The vector is a copy, so the caller's order is untouched.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::string text;
  for (std::size_t i = 0; i < ids.size();) {
    std::size_t j = i;
    while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1) ++j;
    if (!text.empty()) text += ",";
    text += std::to_string(ids[i]);
    // A single id stands alone: 7, 0, 1, 1, 2 becomes "0-2,7". An empty list gives an empty
    // string.
    if (j > i) text += "-" + std::to_string(ids[j]);
    i = j + 1;
  }
  return text;
}

json accessJson(const std::map<int, std::vector<std::string>>& access) {
  json list = json::array();
  for (const auto& [index, roles] : access) list.push_back({{"index", index}, {"restrictions", roles}});
  return list;
}

}  // namespace

// Returns the position of the text, appending it if new. Entries are never moved or removed here,
// so indices already written into rows stay right.
int RouteNetworkBuilder::tableIndex(std::vector<std::string>& table, const std::string& text) {
  const auto found = std::find(table.begin(), table.end(), text);
  if (found != table.end()) return static_cast<int>(found - table.begin());
  table.push_back(text);
  return static_cast<int>(table.size() - 1);
}

int RouteNetworkBuilder::addNode(const XY& at, int floor, const std::string& floorName, Barrier barrier,
                                 int boundary) {
  // Columns: floorname, boundary, barrier; a row ends after its last value.
  json row = {e7(latOf(at)), e7(lngOf(at)), floor, tableIndex(floorNames_, floorName)};
  // The barrier column follows the boundary column, so a door with boundary 0 must still write
  // that 0 to keep its barrier in place.
  if (boundary != 0 || barrier != Barrier::None) row.push_back(boundary);
  // These numbers index the barrier list in network(): 0 is "gate", 1 is "gateelevator".
  if (barrier != Barrier::None) row.push_back(barrier == Barrier::Door ? 0 : 1);
  nodes_.push_back(std::move(row));
  positions_.push_back(at);
  return static_cast<int>(nodes_.size() - 1);
}

// Both ids must come from addNode(), as they index positions_ unchecked. The measured length
// ignores floors, so a shaft between points directly above each other would measure 0; such edges
// pass their own length.
int RouteNetworkBuilder::addEdge(int u, int v, const EdgeOptions& options) {
  const XY& a = positions_[static_cast<std::size_t>(u)];
  const XY& b = positions_[static_cast<std::size_t>(v)];
  const double length = options.length >= 0 ? options.length : std::hypot(a.x - b.x, a.y - b.y);
  // Columns: highway, context, distance (mm), speedFactor, waittime, flags.
  json values = {tableIndex(highways_, options.highway), options.outside ? 1 : 0,
                 std::llround(length * 1000)};
  // A later column forces the earlier ones: a one-way edge of 10 m without speed factor or wait
  // ends in 10000, 0, 0, 1.
  if (options.speedFactor != 0 || options.waittime != 0 || options.oneway)
    values.push_back(options.speedFactor);
  if (options.waittime != 0 || options.oneway) values.push_back(options.waittime);
  if (options.oneway) values.push_back(1);
  edges_.push_back(json::array({json::array({u, v}), std::move(values)}));
  return static_cast<int>(edges_.size() - 1);
}

json RouteNetworkBuilder::network(const std::string& graphId, const Ring& area) const {
  json ring = json::array();
  // GeoJSON puts longitude first, whereas the node rows start with latitude.
  for (const XY& p : area) ring.push_back({lngOf(p), latOf(p)});
  json labels = json::array();
  for (const auto& [index, texts] : labels_) labels.push_back({{"index", index}, {"labels", texts}});
  return {{"graphId", graphId},
          {"graphArea", {{"type", "Polygon"}, {"coordinates", json::array({ring})}}},
          {"nodeMapping",
           {{"properties", {"floorname", "boundary", "barrier"}},
            {"values", {floorNames_, json::array(), {"gate", "gateelevator"}}}}},
          {"edgeMapping",
           {{"properties", {"highway", "context", "distance", "speedFactor", "waittime", "flags"}},
            {"values",
             {highways_,
              {"InsideBuilding", "OutsideOnVenue"},
              json::array(),
              json::array(),
              json::array(),
              json::array()}}}},
          {"flagMapping", {"oneway"}},
          {"nodeData", nodes_},
          {"edgeData", edges_},
          {"nodeAccess", accessJson(nodeAccess_)},
          {"edgeAccess", accessJson(edgeAccess_)},
          {"nodeLabels", labels},
          {"immutableNodes", rangeText(immutable_)}};
}

// Looks only at the first network; at(0) throws if the list is empty.
json routeNetworkCounts(const json& document) {
  const json& network = document.at(0);
  int entrances = 0, oneWay = 0;
  // Short rows lack the boundary column, and an inner door holds 0 there, so both size and value
  // are tested.
  for (const auto& row : network["nodeData"]) entrances += row.size() > 4 && row[4] != 0;
  for (const auto& row : network["edgeData"]) oneWay += row[1].size() > 5 && row[1][5] == 1;
  return {{"graphId", network["graphId"]},
          {"nodes", network["nodeData"].size()},
          {"edges", network["edgeData"].size()},
          {"entrances", entrances},
          {"oneWayEdges", oneWay},
          {"restrictedNodes", network["nodeAccess"].size()},
          {"restrictedEdges", network["edgeAccess"].size()}};
}

}  // namespace sample_venue
