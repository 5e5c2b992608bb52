#pragma once
// One own-routing request: both ends, how the user travels and what the route must respect.
// A directions request makes it once, where its query enters the engine; the routing
// provider adds its solution and route network, and the routing service receives it whole.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/records/HXUserRole.h"
#include "platform/dispatch/clock.h"
#include "platform/mapkit/location_coordinate.h"

namespace corvella {

using HXUserRoles = std::vector<std::shared_ptr<HXUserRole>>;

struct HXRouteRequest {
  std::string solutionId;
  // The route network the route lies in.
  std::string graphId;
  platform::LocationCoordinate from;
  std::int32_t fromFloor = 0;
  platform::LocationCoordinate to;
  std::int32_t toFloor = 0;
  // "walking", "bicycling", "driving" or "transit".
  std::string travelMode;
  // Ways to avoid, in order.
  std::optional<std::vector<std::string>> avoid;
  // Moments (UTC).
  std::optional<platform::WallTime> departureTime;
  std::optional<platform::WallTime> arrivalTime;
  std::optional<HXUserRoles> userRoles;
};

}  // namespace corvella
