#pragma once
// The sample venue's locations as the location core takes them: each SDK location
// becomes one core record, with dense ids from 0 in reading order, and the categories
// become the core's groups. One location source of the demo's own hands the records to
// the location service.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Public/data/records/HXDataField.h"
#include "Public/data/records/HXLocation.h"
#include "core/records/byte_text.h"
#include "core/service/location_service.h"

// The core records and what it takes to show a hit: the SDK location behind each id and
// the type names the records' type ids index.
struct SampleVenueLocations {
  std::vector<std::shared_ptr<corvella::HXLocation>> locationsById;
  std::vector<std::string> typeNames;
  std::vector<CRCommon::Location> records;
  std::vector<CRCommon::Group> groups;

  // The type id of a type name; -1 when no location has that type.
  std::int32_t typeId(const std::string& typeName) const {
    const auto it = std::find(typeNames.begin(), typeNames.end(), typeName);
    return it == typeNames.end() ? -1 : static_cast<std::int32_t>(it - typeNames.begin());
  }
};

inline SampleVenueLocations convertSampleVenueLocations(
    const std::vector<std::shared_ptr<corvella::HXLocation>>& locations,
    const std::vector<std::shared_ptr<corvella::HXDataField>>& categories, const std::string& language) {
  SampleVenueLocations converted;
  std::map<std::string, std::int32_t> groupIds;
  for (const auto& category : categories) {
    if (!category->key()) continue;
    CRCommon::Group group;
    group.groupId = static_cast<std::int32_t>(converted.groups.size() + 1);
    // The core compares group names with the lower-cased search text.
    group.properties.push_back(
        {language, std::string(CRCommon::NAME), CRCommon::lowerAscii(category->value())});
    group.status = CRCommon::kLocationStatusActive | CRCommon::kLocationStatusSearchable;
    groupIds[*category->key()] = group.groupId;
    converted.groups.push_back(std::move(group));
  }

  for (const auto& location : locations) {
    CRCommon::Location record;
    record.locationId = static_cast<std::int32_t>(converted.locationsById.size());
    record.parentId = record.locationId;
    record.status = static_cast<std::uint32_t>(location->hx_geoDataStatus()) &
                    (CRCommon::kLocationStatusActive | CRCommon::kLocationStatusSearchable);
    record.properties.push_back({language, std::string(CRCommon::NAME), location->name()});
    record.properties.push_back(
        {language, std::string(CRCommon::EXTERNAL_ID), location->externalId().value_or("")});
    for (const auto& [key, field] : location->fields()) {
      if (field && field->value() && !field->value()->empty())
        record.properties.push_back({language, CRCommon::lowerAscii(key), *field->value()});
    }
    for (const auto& alias : location->aliases()) record.aliases.push_back(CRCommon::lowerAscii(alias));
    for (const auto& [key, name] : location->categories()) {
      if (const auto group = groupIds.find(key); group != groupIds.end())
        record.groups.push_back(group->second);
    }

    const auto point = location->geometry()->getCoordinate();
    record.geometry.position = {point.latitude, point.longitude};
    record.geometry.bounds = {record.geometry.position, record.geometry.position};
    if (const auto bounds = location->getCoordinateBounds(); bounds && bounds->isValid()) {
      record.geometry.bounds = {{bounds->northEast().latitude, bounds->northEast().longitude},
                                {bounds->southWest().latitude, bounds->southWest().longitude}};
    }
    record.isIndoor = location->floor().has_value();
    record.altitude = static_cast<float>(location->floor().value_or(0));

    const std::string typeName = location->type().value_or("");
    record.typeId = converted.typeId(typeName);
    if (record.typeId < 0) {
      record.typeId = static_cast<std::int32_t>(converted.typeNames.size());
      converted.typeNames.push_back(typeName);
    }

    converted.locationsById.push_back(location);
    converted.records.push_back(std::move(record));
  }
  return converted;
}

// Hands a fixed list of records to the location service: the sample venue never changes,
// so there is nothing to tell observers.
class SampleVenueLocationSource : public CRCommon::LocationSource {
 public:
  explicit SampleVenueLocationSource(std::vector<CRCommon::Location> records)
      : records_(std::move(records)) {}

  std::vector<CRCommon::Location> getLocations() override { return records_; }
  void addLocationsObserver(const std::shared_ptr<CRCommon::LocationsObserver>&) override {}
  void removeLocationsObserver(const std::shared_ptr<CRCommon::LocationsObserver>&) override {}
  CRCommon::LocationSourceStatus status() override { return CRCommon::LocationSourceStatus::AVAILABLE; }
  std::int32_t sourceId() override { return 0; }

 private:
  std::vector<CRCommon::Location> records_;
};
