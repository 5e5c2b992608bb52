#pragma once
// The sample venue (the generator under tools/sample_venue, large variant) as the
// object layer hands it to the location core: one core location per building, whose
// rooms, areas and points name it as parent, and one group per category. Shared by the
// ranking tests and the search benchmark.
//
// It compiles the generator's own sources into the including program, so only one
// source file of a program may include it.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/records/byte_text.h"
#include "core/records/location_records.h"
#include "tools/sample_venue/catalogue.cpp"
#include "tools/sample_venue/venue_plan.cpp"

namespace CRCommon::sample {

struct SampleVenue {
  std::vector<Location> locations;  // dense ids from 0
  std::vector<Group> groups;
};

inline Coordinate toCoordinate(const sample_venue::XY& xy) {
  // Metres east and north of the venue's corner, near Kongens Lyngby.
  return Coordinate{55.785 + xy.y / 111300.0, 12.52 + xy.x / 62700.0};
}

inline Geometry geometryOf(const sample_venue::XY& anchor, const sample_venue::PolygonRings& polygon) {
  double minX = anchor.x - 0.5, minY = anchor.y - 0.5, maxX = anchor.x + 0.5, maxY = anchor.y + 0.5;
  for (const auto& ring : polygon) {
    for (const auto& p : ring) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
  }
  return Geometry{toCoordinate(anchor),
                  CoordinateBounds{toCoordinate({maxX, maxY}), toCoordinate({minX, minY})}};
}

inline SampleVenue makeSampleVenue(int minimumLocations) {
  sample_venue::PlanOptions options;
  options.minimumLocations = minimumLocations;
  const sample_venue::PlannedVenue venue = sample_venue::planVenue(options);

  SampleVenue sample;
  std::map<std::string, std::int32_t> groupIds;
  for (const auto& category : sample_venue::categories()) {
    const auto id = static_cast<std::int32_t>(groupIds.size() + 1);
    groupIds[category.key] = id;
    Group group;
    group.groupId = id;
    group.properties.push_back({"en", std::string(NAME), lowerAscii(category.value.at("en"))});
    group.status = 1;
    sample.groups.push_back(group);
  }

  std::map<std::string, std::int32_t> buildingIds;
  for (const auto& building : venue.buildings) {
    Location location;
    location.locationId = static_cast<std::int32_t>(sample.locations.size());
    location.parentId = location.locationId;
    location.status = 3;
    location.properties = {{"en", std::string(NAME), building.name.at("en")},
                           {"en", std::string(EXTERNAL_ID), building.administrativeId}};
    location.geometry = geometryOf(building.anchor, {building.outline});
    buildingIds[building.administrativeId] = location.locationId;
    sample.locations.push_back(location);
  }
  for (const auto& planned : venue.locations) {
    Location location;
    location.locationId = static_cast<std::int32_t>(sample.locations.size());
    const auto building = buildingIds.find(planned.building);
    location.parentId = building == buildingIds.end() ? location.locationId : building->second;
    location.aliases = planned.aliases;
    for (const auto& category : planned.categories) {
      if (groupIds.count(category)) location.groups.push_back(groupIds[category]);
    }
    location.status = static_cast<std::uint32_t>(planned.status.value_or(3)) & 3u;
    const auto name = planned.name.find("en");
    if (name != planned.name.end()) location.properties.push_back({"en", std::string(NAME), name->second});
    location.properties.push_back({"en", std::string(EXTERNAL_ID), planned.externalId});
    for (const auto& [key, field] : planned.fields) {
      if (!field.value.empty()) location.properties.push_back({"en", lowerAscii(key), field.value});
    }
    location.geometry = geometryOf(planned.point, planned.polygon);
    location.altitude = static_cast<float>(planned.floor);
    location.isIndoor = true;
    sample.locations.push_back(location);
  }
  return sample;
}

}  // namespace CRCommon::sample
