#pragma once
// A beacon of the solution as the backend's beacons interface describes it, and the list
// that interface answers.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/geometry/HXPoint.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/export.h"
#include "platform/json/json_mapping.h"

namespace corvella {

class CORVELLA_EXPORT HXBeacon {
 public:
  // JSON "id".
  const std::optional<std::string>& beaconId() const { return beaconId_; }
  void setBeaconId(std::optional<std::string> v) { beaconId_ = std::move(v); }
  std::optional<double> maxTxPower() const { return maxTxPower_; }
  void setMaxTxPower(std::optional<double> v) { maxTxPower_ = v; }
  std::optional<double> maxTxDistance() const { return maxTxDistance_; }
  void setMaxTxDistance(std::optional<double> v) { maxTxDistance_ = v; }
  std::optional<double> floor() const { return floor_; }
  void setFloor(std::optional<double> v) { floor_ = v; }
  const std::optional<std::string>& building() const { return building_; }
  void setBuilding(std::optional<std::string> v) { building_ = std::move(v); }
  const std::optional<std::string>& venue() const { return venue_; }
  void setVenue(std::optional<std::string> v) { venue_ = std::move(v); }
  // Received signal strengths.
  const std::optional<std::vector<double>>& RSSI() const { return RSSI_; }
  std::optional<std::vector<double>>& RSSI() { return RSSI_; }
  void setRSSI(std::optional<std::vector<double>> v) { RSSI_ = std::move(v); }
  // JSON: a UTC ISO-8601 text.
  const std::optional<corvella::platform::WallTime>& latestTimeStamp() const { return latestTimeStamp_; }
  void setLatestTimeStamp(std::optional<corvella::platform::WallTime> v) { latestTimeStamp_ = v; }
  const std::shared_ptr<HXPoint>& geometry() const { return geometry_; }
  void setGeometry(std::shared_ptr<HXPoint> v) { geometry_ = std::move(v); }

  // Every field optional; "id" -> beaconId, the others under their own names.
  static const corvella::platform::JsonMapping<HXBeacon>& jsonMapping();

 private:
  std::optional<std::string> beaconId_;
  std::optional<double> maxTxPower_;
  std::optional<double> maxTxDistance_;
  std::optional<double> floor_;
  std::optional<std::string> building_;
  std::optional<std::string> venue_;
  std::optional<std::vector<double>> RSSI_;
  std::optional<corvella::platform::WallTime> latestTimeStamp_;
  std::shared_ptr<HXPoint> geometry_;
};

// The beacons interface's array, read as {"list": ...}; one bad beacon fails the list.
class CORVELLA_EXPORT HXBeaconCollection {
 public:
  const std::vector<std::shared_ptr<HXBeacon>>& list() const { return list_; }
  void setList(std::vector<std::shared_ptr<HXBeacon>> v) { list_ = std::move(v); }

  static const corvella::platform::JsonMapping<HXBeaconCollection>& jsonMapping();

 private:
  std::vector<std::shared_ptr<HXBeacon>> list_;  // required
};

}  // namespace corvella
