#pragma once
// For the benchmarks: the sample venue's locations as the location core takes them, converted by the SDK's
// own bridge: the venue, each building and each of its floors become locations too, ids
// become the dense ids of the API key's location index, and the categories become the
// core's groups. One location source of the demo's own hands the records to the location
// service.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXLocation.h"
#include "core/service/location_service.h"

// The core records and the SDK location behind each record's id.
struct SampleVenueLocations {
  std::map<std::int32_t, std::shared_ptr<corvella::HXLocation>> locationsByCoreId;
  std::vector<CRCommon::Location> records;
  std::vector<CRCommon::Group> groups;
};

// Reads the venue, buildings, locations and categories in `language` and converts them
// with the location index of the SDK's current API key; none when the resources cannot be
// read (the reason goes to `error`).
std::optional<SampleVenueLocations> loadSampleVenueLocations(const std::filesystem::path& resources,
                                                             const std::string& language,
                                                             corvella::HXError& error);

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

// Installs, unless the SDK's services have one, the location service's filter search as
// routing reaches it, over the sample venue's locations in the location core.
void provideSampleVenueRoomLookup(const std::filesystem::path& resources, const std::string& language);
