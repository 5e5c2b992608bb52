#pragma once
// The value records the location core exchanges with the object layer: locations,
// groups, queries and filters, and the core's own stored copies of locations and
// groups. All are plain values, copied whole across the boundary.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/coordinate.h"
#include "platform/foundation/export.h"

namespace CRCommon {

// Property keys shared by the store and the search.
inline constexpr std::string_view NAME{"name"};
inline constexpr std::string_view ALIAS{"alias"};
inline constexpr std::string_view EXTERNAL_ID{"externalid"};
inline constexpr std::string_view GROUP_NAME{"groupName"};

// Status bits of a location.
inline constexpr std::uint32_t kLocationStatusActive = 1;
inline constexpr std::uint32_t kLocationStatusSearchable = 2;
inline constexpr std::uint32_t kLocationStatusOutsideActivePeriod = 4;

// Both ends are inside the range.
struct CORVELLA_EXPORT FloatRange {
  float start = 0;
  float end = 0;

  // From the lowest to the highest finite single-precision value.
  static constexpr FloatRange everything() {
    return {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max()};
  }
  bool contains(float value) const { return start <= value && value <= end; }
  bool operator==(const FloatRange&) const = default;
};

struct CORVELLA_EXPORT Geometry {
  Coordinate position;      // anchor point, distances are measured from it
  CoordinateBounds bounds;  // bounding box kept in the spatial index
  bool operator==(const Geometry&) const = default;
};

struct CORVELLA_EXPORT TextProperty {
  std::string language;  // carried, never read by the core
  std::string key;
  std::string value;
  bool operator==(const TextProperty&) const = default;
};

// The first property whose key equals `name` ignoring ASCII case, or null.
CORVELLA_EXPORT const TextProperty* findTextPropertyNamed(const std::vector<TextProperty>& properties,
                                                          std::string_view name);

// A category of locations; the property keyed "name" is its name.
struct CORVELLA_EXPORT Group {
  std::int32_t groupId = 0;
  std::vector<std::string> aliases;
  std::vector<TextProperty> properties;
  std::uint32_t status = 0;
  bool operator==(const Group&) const = default;
};

struct CORVELLA_EXPORT Location {
  std::int32_t locationId = 0;
  std::int32_t parentId = 0;  // equal to locationId, or 0, when the location has no parent
  std::vector<std::string> aliases;
  std::vector<std::int32_t> groups;
  std::uint32_t status = 0;   // kLocationStatus* bits
  std::int32_t baseType = 0;  // the object layer's numbering; carried, never read by the core
  std::vector<TextProperty> properties;
  Geometry geometry;
  float altitude = 0;  // floor number of an indoor location
  std::int32_t typeId = 0;
  std::int32_t sourceId = 0;
  bool isIndoor = false;
  bool operator==(const Location&) const = default;
};

struct CORVELLA_EXPORT Ordering {
  std::string property;
  bool ascending = true;
  bool operator==(const Ordering&) const = default;
};

// A default Query is the object layer's when the caller sets nothing: no text, no near
// point, and the properties "name" and "externalid" (which an empty list stands for).
struct CORVELLA_EXPORT Query {
  std::vector<std::string> queryProperties;  // empty: "name" and "externalid"
  std::string query;                         // empty: no text search
  Coordinate near;                           // (0, 0): no near point
  float nearAltitude = 0;
  std::vector<Ordering> ordering;  // carried, never read by the core

  bool hasText() const { return !query.empty(); }
  bool hasNearPoint() const { return !near.isZero(); }
  bool operator==(const Query&) const = default;
};

// A default Filter is the object layer's when the caller sets nothing: every location
// that passes the status test, all of them at once (take the largest value), at any
// altitude, looking at the direct parent only.
struct CORVELLA_EXPORT Filter {
  std::vector<std::int32_t> groups;
  std::vector<std::int32_t> locations;
  std::vector<std::int32_t> types;
  CoordinateBounds bounds;  // north-east (0, 0): anywhere
  Geometry geometry;        // carried, never read by the core
  std::vector<std::int32_t> parents;
  std::int32_t take = std::numeric_limits<std::int32_t>::max();
  std::int32_t skip = 0;
  FloatRange altitude = FloatRange::everything();
  FloatRange outdoorAltitude = FloatRange::everything();
  std::int32_t depth = 1;
  bool ignoreSearchableStatus = false;
  bool ignoreActiveToFromStatus = false;
  bool operator==(const Filter&) const = default;
};

enum class LocationSourceStatus : std::int32_t {
  IDLE = 0,
  UNAVAILABLE = 1,
  SYNCHRONISING = 2,
  NOT_INITIALISED = 3,
  AVAILABLE = 4,
};

// The store's copy of a location.
struct CORVELLA_EXPORT CRLocation : Location {
  CRLocation() = default;
  explicit CRLocation(const Location& location) : Location(location) {}
  explicit CRLocation(Location&& location) : Location(std::move(location)) {}

  const TextProperty* getTextPropertyNamed(std::string_view name) const {
    return findTextPropertyNamed(properties, name);
  }
};

// The store's copy of a group.
struct CORVELLA_EXPORT CRGroup {
  std::int32_t groupId = 0;
  std::vector<std::string> aliases;
  std::vector<TextProperty> properties;
  std::uint32_t status = 0;

  CRGroup() = default;
  explicit CRGroup(const Group& group)
      : groupId(group.groupId), aliases(group.aliases), properties(group.properties), status(group.status) {}

  const TextProperty* getTextPropertyNamed(std::string_view name) const {
    return findTextPropertyNamed(properties, name);
  }
};

}  // namespace CRCommon
