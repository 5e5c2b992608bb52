#pragma once
// Route networks and routes for directions requests in tests and benchmarks: a small
// network with entry nodes in a square area, and the straight route a scripted own-routing
// service answers with.
#include <cmath>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Public/data/geometry/HXPoint.h"
#include "Public/data/text/HXURLText.h"
#include "Public/routing/HXRoute.h"
#include "platform/json/json_mapping.h"
#include "platform/mapkit/location_coordinate.h"
#include "platform/net/url_text.h"
#include "tests/support/loopback_server.h"

namespace corvella::testing {

// One entry node of a test network.
struct TestEntry {
  double lat, lng;
  int boundary;
  const char* label = nullptr;
  const char* restrictedTo = nullptr;  // a user-role id
};

// A network whose area is the 0.01° square north-east of (south, west), with the entries
// joined to a node in its middle.
inline nlohmann::json testNetwork(const char* graphId, double south, double west,
                                  const std::vector<TestEntry>& entries) {
  const auto e7 = [](double degrees) { return std::llround(degrees * 1e7); };
  nlohmann::json nodes = nlohmann::json::array(), edges = nlohmann::json::array(),
                 labels = nlohmann::json::array(), access = nlohmann::json::array();
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const auto& entry = entries[k];
    nodes.push_back({e7(entry.lat), e7(entry.lng), 0, entry.boundary});
    edges.push_back({{k, entries.size()}, {0, 1000}});
    if (entry.label) labels.push_back({{"index", k}, {"labels", {{"en", entry.label}}}});
    if (entry.restrictedTo) access.push_back({{"index", k}, {"restrictions", {entry.restrictedTo}}});
  }
  nodes.push_back({e7(south + 0.005), e7(west + 0.005), 0, 0});
  const nlohmann::json ring = {
      {west, south}, {west + 0.01, south}, {west + 0.01, south + 0.01}, {west, south + 0.01}, {west, south}};
  return {{"graphId", graphId},
          {"graphArea", {{"type", "Polygon"}, {"coordinates", {ring}}}},
          {"nodeMapping", {{"properties", {"boundary"}}, {"values", {nlohmann::json::array()}}}},
          {"edgeMapping",
           {{"properties", {"highway", "distance"}}, {"values", {{"footway"}, nlohmann::json::array()}}}},
          {"nodeData", nodes},
          {"edgeData", edges},
          {"nodeLabels", labels},
          {"nodeAccess", access}};
}

// Own routing as the scripted service answers it: one leg of two steps from the start to
// the end, the second turning left without an instruction text.
inline std::shared_ptr<HXRoute> straightRoute(const platform::LocationCoordinate& from,
                                              std::int32_t fromFloor, const platform::LocationCoordinate& to,
                                              std::int32_t toFloor, const std::string& mode) {
  const nlohmann::json a = {{"lat", from.latitude}, {"lng", from.longitude}, {"zLevel", fromFloor}};
  const nlohmann::json b = {{"lat", to.latitude}, {"lng", to.longitude}, {"zLevel", toFloor}};
  const nlohmann::json d = {{"value", 10}, {"text", ""}};
  const nlohmann::json steps = {
      {{"travel_mode", mode}, {"start_location", a}, {"end_location", a}, {"distance", d}, {"duration", d}},
      {{"travel_mode", mode},
       {"start_location", a},
       {"end_location", b},
       {"distance", d},
       {"duration", d},
       {"maneuver", "turn-left"}}};
  const nlohmann::json route = {
      {"legs",
       {{{"steps", steps}, {"start_location", a}, {"end_location", b}, {"distance", d}, {"duration", d}}}}};
  return platform::readJsonRecord<HXRoute>(route);
}

// The query value of a recorded request, decoded; empty when absent.
inline std::string queryValue(const RecordedRequest& request, const std::string& name) {
  const auto query = queryDictionary(request.target);
  const auto found = query.find(name);
  return found == query.end() ? std::string() : platform::percentDecode(found->second);
}

inline std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find(separator, begin)) != std::string::npos; begin = end + 1)
    parts.push_back(text.substr(begin, end - begin));
  parts.push_back(text.substr(begin));
  return parts;
}

// The map vendor's directions between the request's origin and destination: one walking
// leg of one step.
inline LoopbackAnswer vendorRouteAnswer(const RecordedRequest& request) {
  const auto from = HXPoint::parse(queryValue(request, "origin"));
  const auto to = HXPoint::parse(queryValue(request, "destination"));
  if (!from || !to) return LoopbackAnswer::ok(R"({"status":"INVALID_REQUEST","routes":[]})");
  const nlohmann::json a = {{"lat", from->lat()}, {"lng", from->lng()}};
  const nlohmann::json b = {{"lat", to->lat()}, {"lng", to->lng()}};
  const nlohmann::json d = {{"value", 500}, {"text", ""}};
  const nlohmann::json step = {{"travel_mode", "WALKING"},
                               {"start_location", a},
                               {"end_location", b},
                               {"distance", d},
                               {"duration", d},
                               {"html_instructions", "Walk"}};
  const nlohmann::json leg = {
      {"steps", {step}}, {"start_location", a},         {"end_location", b},        {"distance", d},
      {"duration", d},   {"start_address", "Street 1"}, {"end_address", "Street 2"}};
  return LoopbackAnswer::ok(
      nlohmann::json({{"status", "OK"}, {"routes", {{{"legs", {leg}}, {"summary", "vendor"}}}}}).dump());
}

}  // namespace corvella::testing
