#pragma once
// The sample venue as a plan in metres (x east, y north from the venue's south-west
// corner): buildings, floors and locations with their geometry, names and properties.
// sync_json turns the plan into the backend's answers, one set per language.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue.h"

namespace sample_venue {

struct XY {
  double x = 0, y = 0;
};
using Ring = std::vector<XY>;            // closed: the last position repeats the first
using PolygonRings = std::vector<Ring>;  // outer ring, then holes

struct FreeField {
  Translations label;
  std::string value;
};

struct PlannedLocation {
  std::string id;
  std::string type;      // name of its LocationType
  std::string building;  // administrative id
  int floor = 0;
  PolygonRings polygon;  // empty for a point of interest
  XY point;              // a point of interest's position, or a polygon's anchor
  Translations name;
  Translations description;
  std::vector<std::string> aliases;
  std::string externalId;
  std::vector<std::string> categories;
  std::map<std::string, FreeField> fields;
  std::string imageURL;
  bool bookable = false;
  std::optional<int> status;  // geo-data status bits; absent means active and searchable
  std::optional<std::int64_t> activeFrom, activeTo;
  bool ownDisplayRule = false;
};

struct PlannedFloor {
  std::string id;
  int index = 0;
  std::vector<PolygonRings> parts;  // one part: a Polygon; several: a MultiPolygon
  std::vector<std::string> aliases;
};

struct PlannedBuilding {
  std::string id;
  std::string administrativeId;
  Translations name;
  std::string address;
  Ring outline;
  XY anchor;
  std::vector<PlannedFloor> floors;  // lowest first
  std::map<std::string, FreeField> fields;
};

struct PlannedVenue {
  std::string id;
  std::string key;  // the venue's "name" key, written with capitals
  Translations name;
  std::string graphId;
  Ring outline;
  XY anchor;
  std::vector<XY> entryPoints;
  std::vector<PlannedBuilding> buildings;
  std::vector<PlannedLocation> locations;
};

struct PlanOptions {
  std::uint64_t seed = 42;
  // Extra office towers are added until the venue holds at least this many locations;
  // 0 keeps the two buildings of the normal sample.
  int minimumLocations = 0;
};

PlannedVenue planVenue(const PlanOptions& options);

}  // namespace sample_venue
