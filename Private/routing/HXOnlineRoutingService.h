#pragma once
// Own routing through the content backend's directions endpoint: builds the directions
// URL, fetches it through the SDK's data provider, keeps the first route of the answer,
// fills in the legs' missing addresses and marks every leg as one of the SDK's own.
//
// Stateless: one instance serves any number of requests. The request operations hold the
// calling thread until the backend session has a token (the data provider's rule), so
// callers use a background thread. Every completion, errors included, runs on the main
// queue after the request operation has returned, exactly once.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/geometry/HXPoint.h"
#include "Public/routing/HXRoute.h"
#include "Public/routing/HXRouteLeg.h"
#include "Public/routing/HXRoutingServiceInterface.h"

namespace corvella {

class HXOnlineRoutingService : public HXRoutingServiceInterface {
 public:
  void getRouteForSolutionId(const std::string& solutionId, const std::string& graphId,
                             const platform::LocationCoordinate& from, std::int32_t fromFloor,
                             const platform::LocationCoordinate& to, std::int32_t toFloor,
                             const std::string& travelMode,
                             const std::optional<std::vector<std::string>>& avoid,
                             const std::optional<platform::WallTime>& departureTime,
                             const std::optional<platform::WallTime>& arrivalTime,
                             const std::optional<HXUserRoles>& userRoles,
                             HXRouteCompletion completion) override;

  // The same with the ends as points (latitude, longitude, the floor index as third value).
  // Offline mode: 101010, nothing fetched. No URL, or any failure: 100610, its cause (when
  // there is one) under the underlying-error key, or the answer's "status".
  void getRoutingFrom(const std::shared_ptr<HXPoint>& from, const std::shared_ptr<HXPoint>& to,
                      const std::string& by, const std::optional<std::vector<std::string>>& avoid,
                      const std::optional<platform::WallTime>& depart,
                      const std::optional<platform::WallTime>& arrive, const std::string& solutionId,
                      const std::string& graphId, const std::optional<HXUserRoles>& userRoles,
                      HXRouteCompletion completion);

  // "<base>/<solutionId>/api/directions/<graphId>?origin=…&destination=…&mode=…" with the
  // whole avoid list, the departure time (else the arrival time) and the role ids; none
  // when the solution id, graph id, either end or the travel mode is missing, or an id
  // cannot be a path segment ("." or "..").
  static std::optional<std::string> urlForFetchingRouteForSolutionId(
      const std::string& solutionId, const std::string& graphId, const std::shared_ptr<HXPoint>& from,
      const std::shared_ptr<HXPoint>& to, const std::string& travelMode,
      const std::optional<std::vector<std::string>>& avoid,
      const std::optional<platform::WallTime>& departureTime,
      const std::optional<platform::WallTime>& arrivalTime, const std::optional<HXUserRoles>& userRoles);

  // "yyyy-MM-ddTHH:mm:ssZ", in UTC.
  static std::string isoDateString(platform::WallTime time);

  // Fills the legs' missing start and end addresses from their steps' floor names and
  // route contexts; addresses the answer holds stay.
  static void processRoute(HXRoute& route);
  // The same, leaving the last leg's end address alone when `fillLastLegEnd` is false.
  static void labelLegs(HXRoute& route, bool fillLastLegEnd);
  // Sets routeLegType of every leg.
  static void setLegTypeForRoute(HXRoute& route, HXRouteLegType legType);
};

}  // namespace corvella
