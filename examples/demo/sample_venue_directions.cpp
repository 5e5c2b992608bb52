/*
 * Asks the SDK for a route from a street address to the sample venue's library and prints it leg
 * by leg. Both the library search and the routing request answer through callbacks, so each stores
 * its result in a shared answer that the main thread then waits for. The library and the current
 * solution must both be there before routing is asked for; otherwise a message is printed instead.
 */
#include "sample_venue_directions.h"

#include <cstdio>
#include <memory>

#include "Public/data/entry/Corvella.h"
#include "Public/data/geometry/HXPoint.h"
#include "Public/data/locations/HXLocationQuery.h"
#include "Public/data/records/HXSolution.h"
#include "Public/routing/HXDirectionsService.h"
#include "Public/routing/HXRouteLeg.h"
#include "Public/routing/HXRouteStep.h"
#include "sdk_answer.h"

using namespace corvella;

namespace {

const char* const kStreetAddress = "Universitetsparken 15";
const HXPoint kStreet(55.7835, 12.5160);

// The library, as the locations provider finds it.
std::shared_ptr<HXLocation> findLibrary() {
  auto query = std::make_shared<HXLocationQuery>();
  query->setQuery("library");
  // One hit is enough: the callback takes just the front of the list.
  query->setMax(1);
  const auto found = makeSdkAnswer<std::shared_ptr<HXLocation>>();
  Corvella::locationsProvider()->getLocationsUsingQuery(
      query, [found](std::shared_ptr<HXLocationDataset> dataset, std::optional<HXError>) {
        *found = dataset && dataset->list() && !dataset->list()->empty() ? dataset->list()->front() : nullptr;
      });
  // No answer at all becomes null as well, leaving the caller a single case to check.
  return awaitSdkAnswer(found).value_or(nullptr);
}

void printRoute(const HXRoute& route) {
  std::size_t number = 0;
  for (const auto& leg : route.legs()) {
    if (!leg) continue;
    // The map vendor's stand-in does not geocode: its legs come without a start address.
    const std::string from = leg->start_address().value_or("");
    // The number grows only for legs that are printed, so a null leg leaves no gap. The joined
    // "from" text is a temporary that lives until printf returns, which keeps its c_str() valid.
    std::printf("  Leg %zu (%s): %s%.0f m, %.0f s\n", ++number,
                leg->routeLegType() == HXRouteLegTypeMapVendor ? "map vendor" : "own routing",
                from.empty() ? "" : ("from " + from + ", ").c_str(), leg->distance().value_or(0),
                leg->duration().value_or(0));
    for (const auto& step : leg->steps()) {
      if (!step) continue;
      std::printf("    %-9s %6.0f m  %s\n", step->travel_mode().value_or("-").c_str(),
                  step->distance().value_or(0), step->html_instructions().value_or("").c_str());
    }
  }
}

}  // namespace

void printSampleVenueHybridRoute() {
  const auto library = findLibrary();
  const auto solution = Corvella::currentSolution();
  if (!library || !solution) {
    std::printf("Directions: the sample venue cannot be read\n");
    return;
  }
  HXDirectionsService directions;
  directions.setSolutionId(solution->solutionId());
  directions.setGoogleApiKey("demo-vendor-key");
  directions.setRequestTimeout(std::chrono::seconds(20));
  struct Result {
    std::shared_ptr<HXRoute> route;
    std::optional<HXError> error;
  };
  const auto answer = makeSdkAnswer<Result>();
  // The callback holds the answer by shared ownership, so one that arrives after the wait has
  // ended still writes into live memory.
  directions.routingFrom(HXLocation::initWithPoint(kStreet, kStreetAddress), library, "walking", std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt,
                         [answer](std::shared_ptr<HXRoute> route, std::optional<HXError> error) {
                           *answer = Result{std::move(route), std::move(error)};
                         });
  // The request answers within its time-out.
  const auto result = awaitSdkAnswer(answer);

  std::printf("Directions from %s to the %s:\n", kStreetAddress, library->name().c_str());
  if (result && result->route) {
    printRoute(*result->route);
  } else {
    // Also reached when a callback came with neither route nor error; that prints "no answer",
    // like a wait that ran out.
    std::printf("  no route: %s\n",
                result && result->error ? result->error->description().c_str() : "no answer");
  }
}
