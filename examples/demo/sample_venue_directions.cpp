#include "sample_venue_directions.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "Private/data/services/HXServices.h"
#include "Public/data/geometry/HXPoint.h"
#include "Public/routing/HXDirectionsService.h"
#include "platform/dispatch/main_loop.h"
#include "platform/storage/file_system.h"
#include "sample_venue_locations.h"

using namespace corvella;
using nlohmann::json;

namespace {

const char* const kStreetAddress = "Universitetsparken 15";
const HXPoint kStreet(55.7835, 12.5160);

std::string solutionIdOf(const std::filesystem::path& resources) {
  const auto text = platform::fsx::readFile(resources / "res" / "cr_sync_solutionid.json");
  const auto document = json::parse(text.value_or("{}"), nullptr, false);
  return document.is_object() ? document.value("solutionId", "") : "";
}

std::shared_ptr<HXLocation> libraryOf(const std::filesystem::path& resources) {
  HXError error;
  const auto venue = loadSampleVenueLocations(resources, "en", error);
  if (!venue) return nullptr;
  for (const auto& [id, location] : venue->locationsByCoreId)
    if (location->type() == "Library") return location;
  return nullptr;
}

void printRoute(const HXRoute& route) {
  std::size_t number = 0;
  for (const auto& leg : route.legs()) {
    if (!leg) continue;
    // The map vendor's stand-in does not geocode: its legs come without a start address.
    const std::string from = leg->start_address().value_or("");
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

void printSampleVenueHybridRoute(const std::filesystem::path& resources, std::string mapVendorUrl) {
  const auto library = libraryOf(resources);
  const auto solutionId = solutionIdOf(resources);
  if (!library || solutionId.empty()) {
    std::printf("Directions: the sample venue cannot be read\n");
    return;
  }
  HXServices installed = *HXServices::current();
  HXServices withVendor = installed;
  withVendor.entryClass.googleApiKey = [] { return std::optional<std::string>("demo-vendor-key"); };
  withVendor.backend.loopbackBackendsAllowed = true;
  if (mapVendorUrl.ends_with('/')) mapVendorUrl.pop_back();
  withVendor.backend.endpoints.mapVendorUrl = mapVendorUrl;
  HXServices::install(std::move(withVendor));

  HXDirectionsService directions;
  directions.setSolutionId(solutionId);
  directions.setRequestTimeout(std::chrono::seconds(20));
  struct Answer {
    bool done = false;
    std::shared_ptr<HXRoute> route;
    std::optional<HXError> error;
  };
  const auto answer = std::make_shared<Answer>();
  directions.routingFrom(HXLocation::initWithPoint(kStreet, kStreetAddress), library, "walking", std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt,
                         [answer](std::shared_ptr<HXRoute> route, std::optional<HXError> error) {
                           *answer = {true, std::move(route), std::move(error)};
                         });
  // The request answers within its time-out.
  platform::MainLoop::instance().runUntil([answer] { return answer->done; }, std::chrono::seconds(30));
  const auto& [done, route, error] = *answer;

  std::printf("Directions from %s to the %s:\n", kStreetAddress, library->name().c_str());
  if (route) {
    printRoute(*route);
  } else {
    std::printf("  no route: %s\n", error ? error->description().c_str() : "no answer");
  }
  HXServices::install(std::move(installed));
}
