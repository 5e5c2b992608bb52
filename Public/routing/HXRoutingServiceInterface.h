#pragma once
// A routing service: finds a route inside one route network of a solution. The SDK has two,
// one asking the content backend and one computing on the device; a routing provider picks
// one of them for each request.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXUserRole.h"
#include "Public/routing/HXRoute.h"
#include "Public/routing/HXRouteRequest.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/export.h"
#include "platform/mapkit/location_coordinate.h"

namespace corvella {

// A route and no error, or no route and an error of the SDK's domain.
using HXRouteCompletion = std::function<void(std::shared_ptr<HXRoute> route, std::optional<HXError> error)>;

// Why a route computed on the device could not be found: the user information of its
// error 100610 holds one of these texts under HXNoRouteReasonKey, and a developer's
// explanation under "msg".
inline constexpr const char* HXNoRouteReasonKey = "reason";
// No way open to the user lies near the origin on its floor (or near the destination).
inline constexpr const char* HXNoRouteReasonOriginNotAttached = "originNotAttached";
inline constexpr const char* HXNoRouteReasonDestinationNotAttached = "destinationNotAttached";
// Both ends lie by a way, but no way leads from the one to the other.
inline constexpr const char* HXNoRouteReasonNoPath = "noPath";
// Ways lead from the one to the other, but only where the user's roles may not go.
inline constexpr const char* HXNoRouteReasonRestricted = "restricted";

class CORVELLA_EXPORT HXRoutingServiceInterface {
 public:
  virtual ~HXRoutingServiceInterface() = default;

  // A route in the request's route network of its solution, from one coordinate on a
  // floor to another. The completion runs later, exactly once (when given).
  virtual void getRoute(const HXRouteRequest& request, HXRouteCompletion completion) = 0;

  // The same request from its parts.
  void getRouteForSolutionId(const std::string& solutionId, const std::string& graphId,
                             const platform::LocationCoordinate& from, std::int32_t fromFloor,
                             const platform::LocationCoordinate& to, std::int32_t toFloor,
                             const std::string& travelMode,
                             const std::optional<std::vector<std::string>>& avoid,
                             const std::optional<platform::WallTime>& departureTime,
                             const std::optional<platform::WallTime>& arrivalTime,
                             const std::optional<HXUserRoles>& userRoles, HXRouteCompletion completion) {
    getRoute({solutionId, graphId, from, fromFloor, to, toFloor, travelMode, avoid, departureTime,
              arrivalTime, userRoles},
             std::move(completion));
  }
};

}  // namespace corvella
