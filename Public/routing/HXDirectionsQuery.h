#pragma once
// A trip to route: where it begins and ends, how the traveller moves, which ways to
// avoid, when to leave or arrive, and as whom. A plain value the application fills and
// hands to a directions service, which reads it once per request.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/geometry/HXPoint.h"
#include "Public/data/records/HXLocation.h"
#include "Public/routing/HXRoutingServiceInterface.h"
#include "Public/routing/HXTravelMode.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXDirectionsQuery {
 public:
  // Every field absent, travel mode 0 (requested as walking).
  HXDirectionsQuery() = default;
  // Between two locations, walking.
  static HXDirectionsQuery initWithOrigin(std::shared_ptr<HXLocation> origin,
                                          std::shared_ptr<HXLocation> destination);
  // Between two points, walking: the origin a location named "Origin", the destination
  // one named "Destination".
  static HXDirectionsQuery initWithOriginPoint(const HXPoint& origin, const HXPoint& destination);

  // Way types to avoid, handed on unchanged to the routing services.
  const std::optional<std::vector<std::string>>& avoidWayTypes() const { return avoidWayTypes_; }
  void setAvoidWayTypes(std::optional<std::vector<std::string>> v) { avoidWayTypes_ = std::move(v); }
  // Its geometry is the point used.
  const std::shared_ptr<HXLocation>& origin() const { return origin_; }
  void setOrigin(std::shared_ptr<HXLocation> v) { origin_ = std::move(v); }
  const std::shared_ptr<HXLocation>& destination() const { return destination_; }
  void setDestination(std::shared_ptr<HXLocation> v) { destination_ = std::move(v); }
  const std::optional<platform::WallTime>& arrival() const { return arrival_; }
  void setArrival(std::optional<platform::WallTime> v) { arrival_ = v; }
  // When both times are given, the departure is the one sent.
  const std::optional<platform::WallTime>& departure() const { return departure_; }
  void setDeparture(std::optional<platform::WallTime> v) { departure_ = v; }
  // An HXTravelMode value.
  std::uint64_t travelMode() const { return travelMode_; }
  void setTravelMode(std::uint64_t v) { travelMode_ = v; }
  // None: the entry class's roles at the time of the request.
  const std::optional<HXUserRoles>& userRoles() const { return userRoles_; }
  void setUserRoles(std::optional<HXUserRoles> v) { userRoles_ = std::move(v); }

 private:
  std::optional<std::vector<std::string>> avoidWayTypes_;
  std::shared_ptr<HXLocation> origin_;
  std::shared_ptr<HXLocation> destination_;
  std::optional<platform::WallTime> arrival_;
  std::optional<platform::WallTime> departure_;
  std::uint64_t travelMode_ = HXTravelModeNone;
  std::optional<HXUserRoles> userRoles_;
};

}  // namespace corvella
