#pragma once
// Which locations to ask the booking service about: a time window (required) and, each
// optional, a venue, building, floor, location, category and location type to narrow it.
// A venue or building given both directly and as the location is refused.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Public/data/records/HXBuilding.h"
#include "Public/data/records/HXLocation.h"
#include "Public/data/records/HXVenue.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXBookableQuery {
 public:
  const std::optional<platform::WallTime>& startTime() const { return startTime_; }
  void setStartTime(std::optional<platform::WallTime> v) { startTime_ = v; }
  const std::optional<platform::WallTime>& endTime() const { return endTime_; }
  void setEndTime(std::optional<platform::WallTime> v) { endTime_ = v; }
  const std::shared_ptr<HXVenue>& venue() const { return venue_; }
  void setVenue(std::shared_ptr<HXVenue> v) { venue_ = std::move(v); }
  const std::shared_ptr<HXBuilding>& building() const { return building_; }
  void setBuilding(std::shared_ptr<HXBuilding> v) { building_ = std::move(v); }
  const std::optional<std::int64_t>& floorIndex() const { return floorIndex_; }
  void setFloorIndex(std::optional<std::int64_t> v) { floorIndex_ = v; }
  // A venue, building or floor location, or any other location (a room).
  const std::shared_ptr<HXLocation>& location() const { return location_; }
  void setLocation(std::shared_ptr<HXLocation> v) { location_ = std::move(v); }
  // A category key.
  const std::optional<std::string>& category() const { return category_; }
  void setCategory(std::optional<std::string> v) { category_ = std::move(v); }
  // A location type name.
  const std::optional<std::string>& locationType() const { return locationType_; }
  void setLocationType(std::optional<std::string> v) { locationType_ = std::move(v); }

  // "HXBookableQuery {startTime: …, endTime: …, …}" with the fields that are set (records
  // by their ids), for the developer log.
  std::string description() const;

 private:
  std::optional<platform::WallTime> startTime_;
  std::optional<platform::WallTime> endTime_;
  std::shared_ptr<HXVenue> venue_;
  std::shared_ptr<HXBuilding> building_;
  std::optional<std::int64_t> floorIndex_;
  std::shared_ptr<HXLocation> location_;
  std::optional<std::string> category_;
  std::optional<std::string> locationType_;
};

}  // namespace corvella
