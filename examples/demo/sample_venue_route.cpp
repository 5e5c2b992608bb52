/*
 * Asks the SDK's routing provider for a walking route between two fixed points and prints it as a
 * table of legs and steps. The current solution has to be there first, because the provider is
 * created with its id. The request is asynchronous: its completion stores the route and error
 * together, and the function pumps the main loop until they arrive or the wait limit passes. The
 * route is returned as well as printed, so that a caller can go on to use it.
 */
#include "sample_venue_route.h"

#include <cstdio>
#include <memory>

#include "Public/data/entry/Corvella.h"
#include "Public/data/records/HXSolution.h"
#include "Public/routing/HXRouteLeg.h"
#include "Public/routing/HXRouteStep.h"
#include "Public/routing/HXRoutingProvider.h"
#include "platform/foundation/number_text.h"
#include "sample_venue_summary.h"
#include "sdk_answer.h"

using namespace corvella;

namespace {

// The sample venue's route network, and two points on it: just outside the Nexus Hall
// entrance on the ground floor, and the meeting room "Genève" on floor 2 (the third value
// is the floor).
constexpr char kRouteNetwork[] = "MOLLEA_CAMPUS";
const HXPoint kOutsideEntrance(55.78569, 12.5204266, 0);
const HXPoint kMeetingRoom(55.785737, 12.5202171, 2);

// "From <a> to <b>" when the leg has addresses to show.
std::string legAddresses(const HXRouteLeg& leg) {
  const auto from = leg.start_address().value_or(""), to = leg.end_address().value_or("");
  return from.empty() && to.empty() ? "" : " (" + from + " to " + to + ")";
}

// Legs are numbered from 1, and missing distances or durations print as 0. The totals at the end
// come from the route itself and are not summed from the rows, so they can differ slightly from
// the rounded figures above them.
void printRoute(const HXRoute& route) {
  std::size_t legNumber = 0;
  for (const auto& leg : route.legs()) {
    std::printf("  Leg %zu: %s m, %s s%s\n", ++legNumber,
                platform::formatFixed(leg->distance().value_or(0), 0).c_str(),
                platform::formatFixed(leg->duration().value_or(0), 1).c_str(), legAddresses(*leg).c_str());
    for (const auto& step : leg->steps()) {
      const auto& end = step->end_location();
      // The floor is the one the step ends on: its name when there is one, else its level number,
      // else "-" when the step has no end location. A step from level 0 to an unnamed level 2
      // shows 2.
      const std::string floor = end ? end->floor_name().value_or(std::to_string(end->zLevel())) : "-";
      std::printf(
          "    %s %s %s %s floor %s\n", padded(step->html_instructions().value_or("Start"), 26).c_str(),
          padded(step->highway().value_or("-") + ", " + step->travel_mode().value_or("-"), 20).c_str(),
          padded(platform::formatFixed(step->distance().value_or(0), 1) + " m", 8).c_str(),
          padded(platform::formatFixed(step->duration().value_or(0), 1) + " s", 8).c_str(), floor.c_str());
    }
  }
  std::printf("  In all: %s m, %s s\n", platform::formatFixed(route.distance(), 0).c_str(),
              platform::formatFixed(route.duration(), 1).c_str());
}

}  // namespace

std::shared_ptr<HXRoute> printSampleVenueOfflineRoute() {
  const auto solution = Corvella::currentSolution();
  if (!solution) {
    std::printf("Offline route: no solution\n");
    return nullptr;
  }
  // On the device, whatever the network: the sample venue's route network is bundled.
  auto routing = HXRoutingProvider::initWithCorvellaSolutionId(solution->solutionId(), "");
  // The network and the offline service are chosen before the request below, which is made with
  // these settings.
  routing->setVenue(kRouteNetwork);
  routing->setRoutingServiceSelection(HXRoutingServiceSelectionOffline);
  // Keeping both values in one struct lets the wait tell an answer without a route from no answer
  // at all: the optional around it is filled in either case.
  struct Result {
    std::shared_ptr<HXRoute> route;
    std::optional<HXError> error;
  };
  const auto answer = makeSdkAnswer<Result>();
  // The completion also holds the provider, so the provider lives as long as the completion does,
  // even when the wait gives up first.
  routing->getRoutingFrom(std::make_shared<HXPoint>(kOutsideEntrance),
                          std::make_shared<HXPoint>(kMeetingRoom), "walking", std::nullopt,
                          [answer, routing](std::shared_ptr<HXRoute> route, std::optional<HXError> error) {
                            *answer = Result{std::move(route), std::move(error)};
                          });
  const auto result = awaitSdkAnswer(answer);
  if (!result || !result->route) {
    std::printf("Offline route: none (%s)\n",
                result && result->error ? result->error->description().c_str() : "no answer");
    return nullptr;
  }
  std::printf("Offline route from the Nexus Hall entrance to the meeting room on floor 2:\n");
  printRoute(*result->route);
  return result->route;
}
