#pragma once
// How a location source describes one of its locations: the fields set on the update
// become the fields of the location that `location()` makes. A new update has no floor
// (HXLocationUpdateFloorInvalid) and no position (the invalid coordinate); an update
// made from an existing location changes only what is set on it.
//
// Built by one thread and not shared while it is being filled.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Public/data/locations/HXLocationSource.h"
#include "Public/data/records/HXLocation.h"
#include "Public/data/records/HXLocationField.h"
#include "Public/data/records/HXRecordImage.h"
#include "platform/foundation/export.h"
#include "platform/mapkit/location_coordinate.h"

namespace corvella {

// The floor of an update whose floor was not set.
inline constexpr std::int64_t HXLocationUpdateFloorInvalid = std::numeric_limits<std::int64_t>::max();

class CORVELLA_EXPORT HXLocationUpdate {
 public:
  HXLocationUpdate(std::int64_t locationId, std::int64_t sourceId);

  // An update with that location id and the source's id.
  static std::shared_ptr<HXLocationUpdate> updateWithId(std::int64_t locationId, HXLocationSource& source);
  // An update of an existing location: the location id is the number after the last "-"
  // of its `locationId` (the whole id without a "-"; 0 when no number starts there), the
  // source id its `sourceId` (0 without one); the location is the update's prototype.
  static std::shared_ptr<HXLocationUpdate> updateWithLocation(const std::shared_ptr<HXLocation>& location);

  std::int64_t sourceId() const { return sourceId_; }
  std::int64_t locationId() const { return locationId_; }
  const std::optional<std::string>& type() const { return type_; }
  void setType(std::optional<std::string> v) { type_ = std::move(v); }
  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> v) { name_ = std::move(v); }
  std::int64_t floor() const { return floor_; }
  void setFloor(std::int64_t v) { floor_ = v; }
  const HXImagePtr& icon() const { return icon_; }
  void setIcon(HXImagePtr v) { icon_ = std::move(v); }
  const std::optional<std::string>& iconUrl() const { return iconUrl_; }
  void setIconUrl(std::optional<std::string> v) { iconUrl_ = std::move(v); }
  const corvella::platform::LocationCoordinate& position() const { return position_; }
  void setPosition(corvella::platform::LocationCoordinate v) { position_ = v; }
  std::pair<double, double> iconMapAnchor() const { return iconMapAnchor_; }
  void setIconMapAnchor(std::pair<double, double> v) { iconMapAnchor_ = v; }

  // Appends a field whose type and text are the key and whose value is the value.
  void addPropertyValue(const std::string& value, const std::string& key);
  // Appends the category key; an absent key is ignored.
  void addCategory(const std::optional<std::string>& category);

  // Read by the SDK.
  const std::optional<std::vector<std::shared_ptr<HXLocationField>>>& properties() const {
    return properties_;
  }
  const std::optional<std::vector<std::string>>& categories() const { return categories_; }
  const std::shared_ptr<HXLocation>& prototypeLocation() const { return prototypeLocation_; }

  // A new location made from the update, on every call.
  std::shared_ptr<HXLocation> location() const;
  // The type, the ids, the floor, the position and the fields' keys and values.
  std::string debugDescription() const;

 private:
  std::int64_t sourceId_;
  std::int64_t locationId_;
  std::optional<std::string> type_;
  std::optional<std::string> name_;
  std::int64_t floor_ = HXLocationUpdateFloorInvalid;
  HXImagePtr icon_;
  std::optional<std::string> iconUrl_;
  corvella::platform::LocationCoordinate position_ = corvella::platform::kLocationCoordinateInvalid;
  std::pair<double, double> iconMapAnchor_{0.0, 0.0};
  std::optional<std::vector<std::shared_ptr<HXLocationField>>> properties_;
  std::optional<std::vector<std::string>> categories_;
  std::shared_ptr<HXLocation> prototypeLocation_;
};

}  // namespace corvella
