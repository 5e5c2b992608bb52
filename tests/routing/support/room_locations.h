#pragma once
// Rooms for the routing tests: locations made from outlines drawn in metres around a
// reference point, the sample venue's locations as the default source lists them, and a
// stand-in for the location service's synchronous filter search over a fixed list.
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "Private/data/services/HXServices.h"
#include "Public/data/locations/HXFilter.h"
#include "Public/data/records/HXBuilding.h"
#include "Public/data/records/HXLocation.h"
#include "Public/data/records/HXLocationDataset.h"
#include "Public/data/records/HXVenueCollection.h"
#include "tests/support/sample_venue_files.h"

namespace corvella::testing::rooms {

// The reference point of outlines drawn in metres (x east, y north).
inline constexpr double kOriginLatitude = 55.7856;
inline constexpr double kOriginLongitude = 12.5195;
inline constexpr double kMetresPerDegreeLatitude = 111195.0;

inline platform::LocationCoordinate at(double x, double y) {
  const double metresPerDegreeLongitude = kMetresPerDegreeLatitude * std::cos(kOriginLatitude * M_PI / 180.0);
  return {kOriginLatitude + y / kMetresPerDegreeLatitude, kOriginLongitude + x / metresPerDegreeLongitude};
}

// A GeoJSON ring, closed, of points in metres.
inline nlohmann::json ring(const std::vector<std::pair<double, double>>& points) {
  nlohmann::json made = nlohmann::json::array();
  for (const auto& [x, y] : points) {
    const auto c = at(x, y);
    made.push_back({c.longitude, c.latitude});
  }
  made.push_back(made.front());
  return made;
}

// A location of the base type ("room", "area", "poi", "building", ...) and type name on
// the floor, whose polygon has the outer ring and holes given in metres.
inline std::shared_ptr<HXLocation> location(
    const std::string& id, const std::string& baseType, const std::string& typeName, int floor,
    const std::vector<std::vector<std::pair<double, double>>>& rings) {
  nlohmann::json coordinates = nlohmann::json::array();
  for (const auto& points : rings) coordinates.push_back(ring(points));
  const auto anchor = at(rings.front().front().first, rings.front().front().second);
  const nlohmann::json feature = {
      {"type", "Feature"},
      {"id", id},
      {"geometry", {{"type", "Polygon"}, {"coordinates", coordinates}}},
      {"properties",
       {{"name", id},
        {"type", typeName},
        {"locationType", baseType},
        {"floor", floor},
        {"building", "B"},
        {"venue", "V"},
        {"anchor", {{"type", "Point"}, {"coordinates", {anchor.longitude, anchor.latitude}}}}}}};
  return HXLocation::fromJson(feature);
}

// A rectangular room from (x0, y0) to (x1, y1).
inline std::shared_ptr<HXLocation> rectangle(const std::string& id, int floor, double x0, double y0,
                                             double x1, double y1, const std::string& baseType = "room") {
  return location(id, baseType, "Office", floor, {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}});
}

// The filter search over the list: a location passes when its bounds meet the filter's
// box and, when the filter names a floor, it is on that floor.
inline std::function<std::vector<std::vector<std::shared_ptr<HXLocation>>>(const std::vector<HXFilter>&)>
searchOver(std::vector<std::shared_ptr<HXLocation>> locations) {
  return [locations = std::move(locations)](const std::vector<HXFilter>& filters) {
    std::vector<std::vector<std::shared_ptr<HXLocation>>> answers;
    for (const auto& filter : filters) {
      const auto box = filter.bounds();
      const platform::MapCoordinateBounds wanted({box->north(), box->east()}, {box->south(), box->west()});
      auto& passed = answers.emplace_back();
      for (const auto& candidate : locations) {
        const auto bounds = candidate->getCoordinateBounds();
        if (!bounds || !bounds->intersectsBounds(wanted)) continue;
        if (filter.floor() && candidate->floor() != filter.floor()) continue;
        passed.push_back(candidate);
      }
    }
    return answers;
  };
}

// The sample venue's locations in English: the venue, each building and its floors, then
// the locations.
inline std::vector<std::shared_ptr<HXLocation>> sampleVenueLocations() {
  const auto files = SampleVenueFiles::read(sampleVenueFolder());
  const auto venues = HXVenueCollection::initWithData(files.files.at("sync_venues_en"));
  const auto buildings = HXBuildingCollection::initWithData(files.files.at("sync_buildings_en"));
  const auto dataset = HXLocationDataset::initWithData(files.files.at("sync_locations_en"));
  std::vector<std::shared_ptr<HXLocation>> made;
  const auto venue = venues->venues().front();
  made.push_back(venue->getLocation());
  for (const auto& building : buildings->buildings()) {
    auto listed = building->getLocationsForBuildingAndFloors();
    made.insert(made.end(), listed.begin(), listed.end());
  }
  made.insert(made.end(), dataset->list()->begin(), dataset->list()->end());
  return made;
}

}  // namespace corvella::testing::rooms
