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
  // Offline mode: 101010, nothing fetched. No URL, or any failure: 100610, its cause (when
  // there is one) under the underlying-error key, or the answer's "status".
  void getRoute(const HXRouteRequest& request, HXRouteCompletion completion) override;

  // "<base>/<solutionId>/api/directions/<graphId>?origin=…&destination=…&mode=…" with the
  // ends as "lat,lng,floor", the whole avoid list, the departure time (else the arrival
  // time) and the role ids; none when the solution id, graph id or the travel mode is
  // missing, or an id cannot be a path segment ("." or "..").
  static std::optional<std::string> urlForFetchingRouteForSolutionId(const HXRouteRequest& request);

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
