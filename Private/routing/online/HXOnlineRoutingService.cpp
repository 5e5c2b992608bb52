#include "Private/routing/online/HXOnlineRoutingService.h"

#include <string_view>
#include <utility>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/services/HXServices.h"
#include "Private/routing/directions/HXRouteTexts.h"
#include "Private/routing/directions/HXRoutingQuery.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/json/json_mapping.h"
#include "platform/net/url_text.h"

namespace corvella {

namespace {

using platform::DispatchQueue;

void completeOnMain(HXRouteCompletion completion, std::shared_ptr<HXRoute> route,
                    std::optional<HXError> error) {
  if (!completion) return;
  DispatchQueue::main().async([completion = std::move(completion), route = std::move(route),
                               error = std::move(error)] { completion(route, error); });
}

HXError noRoute(HXUserInfo userInfo = {}) { return HXSDKError(HXErrorCode::NoRoute, std::move(userInfo)); }

HXError noRouteCausedBy(const HXError& cause) {
  return noRoute({{HXUnderlyingErrorKey, std::make_shared<const HXError>(cause)}});
}

// The route of the answer, or the error that ends the request.
std::pair<std::shared_ptr<HXRoute>, std::optional<HXError>> firstRouteOfAnswer(
    const std::optional<platform::Bytes>& body, const std::optional<HXError>& error) {
  if (error) return {nullptr, noRouteCausedBy(*error)};
  std::string_view text;
  if (body) text = std::string_view(reinterpret_cast<const char*>(body->data()), body->size());
  HXError readError;
  auto result = platform::readJsonRecordFromText<HXRouteResult>(text, &readError);
  if (!result) return {nullptr, noRouteCausedBy(readError)};
  if (result->status() && *result->status() != "OK")
    return {nullptr, noRoute({{"status", *result->status()}})};
  if (result->routes().empty() || !result->routes().front()) return {nullptr, noRoute()};
  return {result->routes().front(), std::nullopt};
}

// "Level <floor name>", or "Outside" without a floor name.
std::string floorAddress(const std::shared_ptr<HXRouteCoordinate>& location) {
  if (location && location->floor_name())
    return HXRouteTexts::localized(HXRouteTexts::kLevel) + " " + *location->floor_name();
  return HXRouteTexts::localized(HXRouteTexts::kOutside);
}

bool hasAddress(const std::optional<std::string>& address) { return address && !address->empty(); }

}  // namespace

void HXOnlineRoutingService::getRoute(const HXRouteRequest& request, HXRouteCompletion completion) {
  if (HXServices::currentOfflineMode()) {
    completeOnMain(std::move(completion), nullptr, HXSDKError(HXErrorCode::OfflineNothingCached));
    return;
  }
  auto url = urlForFetchingRouteForSolutionId(request);
  if (!url) {
    completeOnMain(std::move(completion), nullptr, noRoute());
    return;
  }
  const auto& avoid = request.avoid;
  auto restrictions = avoid && !avoid->empty() ? avoid : std::nullopt;
  HXDataProvider::dataWithContentsOfURL(
      *url, std::nullopt, std::nullopt,
      [completion = std::move(completion), restrictions](auto body, auto error, auto) mutable {
        auto [route, failure] = firstRouteOfAnswer(body, error);
        if (route) {
          processRoute(*route);
          setLegTypeForRoute(*route, HXRouteLegTypeCorvella);
          route->setRestrictions(restrictions);
        }
        completeOnMain(std::move(completion), std::move(route), std::move(failure));
      });
}

std::optional<std::string> HXOnlineRoutingService::urlForFetchingRouteForSolutionId(
    const HXRouteRequest& request) {
  if (request.travelMode.empty()) return std::nullopt;
  auto solutionSegment = platform::percentEncodePathSegment(request.solutionId);
  auto graphSegment = platform::percentEncodePathSegment(request.graphId);
  if (!solutionSegment || !graphSegment) return std::nullopt;

  const HXPoint from(request.from.latitude, request.from.longitude, request.fromFloor);
  const HXPoint to(request.to.latitude, request.to.longitude, request.toFloor);
  std::string url = HXCRAPI::baseUrl() + *solutionSegment + "/api/directions/" + *graphSegment +
                    "?origin=" + HXRoutingQuery::value(from.description()) +
                    "&destination=" + HXRoutingQuery::value(to.description()) +
                    "&mode=" + HXRoutingQuery::value(request.travelMode);
  const auto& avoid = request.avoid;
  if (avoid && !avoid->empty()) url += "&avoid=" + HXRoutingQuery::list(*avoid, ',');
  if (request.departureTime) {
    url += "&departure_time=" + HXRoutingQuery::value(isoDateString(*request.departureTime));
  } else if (request.arrivalTime) {
    url += "&arrival_time=" + HXRoutingQuery::value(isoDateString(*request.arrivalTime));
  }
  const auto& userRoles = request.userRoles;
  if (userRoles && !userRoles->empty()) url += "&appUserRoleIds=" + HXRoutingQuery::userRoleIds(*userRoles);
  return url;
}

std::string HXOnlineRoutingService::isoDateString(platform::WallTime time) {
  return HXRoutingQuery::isoDateString(time);
}

void HXOnlineRoutingService::processRoute(HXRoute& route) { labelLegs(route, true); }

void HXOnlineRoutingService::labelLegs(HXRoute& route, bool fillLastLegEnd) {
  auto& legs = route.legs();
  for (std::size_t i = 0; i < legs.size(); ++i) {
    auto& leg = legs[i];
    if (!leg) continue;
    const auto& steps = leg->steps();
    std::shared_ptr<HXRouteStep> first = steps.empty() ? nullptr : steps.front();
    std::shared_ptr<HXRouteStep> last = steps.empty() ? nullptr : steps.back();

    if (!hasAddress(leg->start_address()))
      leg->setStart_address(floorAddress(first ? first->end_location() : nullptr));

    if (hasAddress(leg->end_address())) continue;
    const bool lastLeg = i + 1 == legs.size();
    if (lastLeg) {
      if (fillLastLegEnd) leg->setEnd_address(floorAddress(last ? last->start_location() : nullptr));
      continue;
    }
    const auto& following = legs[i + 1];
    std::shared_ptr<HXRouteStep> next =
        following && !following->steps().empty() ? following->steps().front() : nullptr;
    const std::optional<std::string> nextContext = next ? next->routeContext() : std::nullopt;
    if (last && last->routeContext() && last->routeContext() == nextContext) {
      leg->setEnd_address(floorAddress(last->start_location()));
    } else if (nextContext == "InsideBuilding") {
      leg->setEnd_address(HXRouteTexts::localized(HXRouteTexts::kWalkInside));
    } else if (nextContext == "OutsideOnVenue") {
      leg->setEnd_address(HXRouteTexts::localized(HXRouteTexts::kWalkOutside));
    }
  }
}

void HXOnlineRoutingService::setLegTypeForRoute(HXRoute& route, HXRouteLegType legType) {
  for (auto& leg : route.legs())
    if (leg) leg->setRouteLegType(legType);
}

}  // namespace corvella
