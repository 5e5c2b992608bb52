/*
 * Builds the JSON texts of a walking distance matrix and of a one-route directions answer from a
 * map of query parameters. Each entry point looks its parameters up by name, turns the texts into
 * optional coordinates, measures between them with geometryDistance() and leaves the shape of the
 * numbers to the small JSON builders. A text that does not parse travels upwards as nullopt, and
 * the entry point answers it with a status instead of an exception.
 */
#include "tests/support/sample_venue_map_vendor.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/foundation/number_text.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella::testing {
namespace {

using nlohmann::json;
using platform::LocationCoordinate;

// Turns metres into seconds by division: 140 m take 100 s.
constexpr double kWalkingSpeed = 1.4;  // metres per second

// A missing parameter reads like an empty one, and the empty text has no comma, so coordinate()
// makes nullopt of both.
std::string valueOf(const std::map<std::string, std::string>& query, const char* name) {
  const auto found = query.find(name);
  return found == query.end() ? std::string() : found->second;
}

// "lat,lng" or "lat,lng,floor" (the floor is not needed), or nullopt.
std::optional<LocationCoordinate> coordinate(std::string_view text) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto rest = text.substr(comma + 1);
  const auto lat = platform::parseNumber(text.substr(0, comma));
  // For "1,2,3" `rest` is "2,3" and the second comma cuts it to "2". Without a floor find() gives
  // npos, and substr() then takes all of `rest`.
  const auto lng = platform::parseNumber(rest.substr(0, rest.find(',')));
  // The empty checks come first because the range checks dereference. The limits themselves are
  // valid: 90 passes, 90.5 does not.
  if (!lat || !lng || std::abs(*lat) > 90 || std::abs(*lng) > 180) return std::nullopt;
  return LocationCoordinate{*lat, *lng};
}

// Keeps one slot for each piece between the bars, parsed or not, so positions in the result match
// those in the list. An empty list gives one nullopt, not an empty vector.
std::vector<std::optional<LocationCoordinate>> coordinates(const std::string& list) {
  std::vector<std::optional<LocationCoordinate>> out;
  for (std::size_t begin = 0;;) {
    const auto end = list.find('|', begin);
    // At the last piece `end` is npos and the length is far too large; substr() clamps it to the
    // end of the text.
    out.push_back(coordinate(std::string_view(list).substr(begin, end - begin)));
    if (end == std::string::npos) return out;
    begin = end + 1;
  }
}

// The text is made from the rounded number, so the two fields agree: 12.6 with "m" gives 13 and
// "13 m".
json quantity(double value, const std::string& unit) {
  const auto rounded = std::lround(value);
  return {{"value", rounded}, {"text", std::to_string(rounded) + " " + unit}};
}

json distanceAndDuration(double metres) {
  // The duration comes from the unrounded metres: 100.4 m are shown as 100 m but give 71.7 s, so
  // 72 s, where 100 m would give 71 s.
  return {{"distance", quantity(metres, "m")}, {"duration", quantity(metres / kWalkingSpeed, "s")}};
}

json at(const LocationCoordinate& c) { return {{"lat", c.latitude}, {"lng", c.longitude}}; }

json step(const LocationCoordinate& from, const LocationCoordinate& to, const char* instructions) {
  json out = distanceAndDuration(platform::geometryDistance(from, to));
  out.update({{"travel_mode", "WALKING"},
              {"start_location", at(from)},
              {"end_location", at(to)},
              {"html_instructions", instructions}});
  return out;
}

}  // namespace

std::string walkingDistanceMatrixJson(const std::map<std::string, std::string>& query) {
  const auto destinations = coordinates(valueOf(query, "destinations"));
  json rows = json::array();
  for (const auto& from : coordinates(valueOf(query, "origins"))) {
    json elements = json::array();
    for (const auto& to : destinations) {
      // A bad end still fills its place, so the columns stay in line with the destinations; a bad
      // origin gives a whole row of such elements.
      if (!from || !to) {
        elements.push_back({{"status", "NOT_FOUND"}});
        continue;
      }
      json element = distanceAndDuration(platform::geometryDistance(*from, *to));
      element["status"] = "OK";
      elements.push_back(std::move(element));
    }
    rows.push_back({{"elements", std::move(elements)}});
  }
  return json({{"status", "OK"},
               {"origin_addresses", json::array()},
               {"destination_addresses", json::array()},
               {"rows", std::move(rows)}})
      .dump();
}

std::string streetDirectionsJson(const std::map<std::string, std::string>& query) {
  const auto from = coordinate(valueOf(query, "origin"));
  const auto to = coordinate(valueOf(query, "destination"));
  if (!from || !to) return R"({"status":"INVALID_REQUEST","routes":[]})";
  // The corner has the start's latitude and the destination's longitude: from (10, 20) to (11, 22)
  // it is (10, 22).
  const LocationCoordinate corner{from->latitude, to->longitude};
  // Equal longitudes count as east; the first step then has no length.
  const char* along = to->longitude >= from->longitude ? "Head east" : "Head west";
  // The leg rounds the sum once while each step rounds its own part, so they can differ: two parts
  // of 10.4 m make a leg of 21 m and steps of 10 m each.
  json leg = distanceAndDuration(platform::geometryDistance(*from, corner) +
                                 platform::geometryDistance(corner, *to));
  leg.update({{"steps", {step(*from, corner, along), step(corner, *to, "Turn towards the destination")}},
              {"start_location", at(*from)},
              {"end_location", at(*to)}});
  return json({{"status", "OK"}, {"routes", {{{"legs", {std::move(leg)}}, {"summary", "street"}}}}}).dump();
}

}  // namespace corvella::testing
