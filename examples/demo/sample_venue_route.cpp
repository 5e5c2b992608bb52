#include "sample_venue_route.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "Private/data/services/HXServices.h"
#include "Private/routing/HXRoutingServices.h"
#include "Public/data/locations/HXFilter.h"
#include "Public/data/locations/HXQuery.h"
#include "Public/routing/HXRouteLeg.h"
#include "Public/routing/HXRoutingServiceInterface.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/number_text.h"
#include "platform/json/json_parse.h"
#include "sample_venue_locations.h"
#include "sample_venue_summary.h"

using namespace corvella;

namespace {

// Just outside the Nexus Hall entrance, on the ground floor, and the meeting room "Genève"
// on floor 2.
constexpr platform::LocationCoordinate kOutsideEntrance{55.78569, 12.5204266};
constexpr platform::LocationCoordinate kMeetingRoom{55.785737, 12.5202171};

// The solution the offline resources belong to ("res/cr_sync_solutionid").
std::string solutionIdOf(const std::filesystem::path& resources) {
  std::ifstream in(resources / "res" / "cr_sync_solutionid.json", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const auto parsed = platform::parseJson(text.str());
  if (!parsed || !parsed->is_object() || !parsed->contains("solutionId") ||
      !(*parsed)["solutionId"].is_string())
    return "";
  return (*parsed)["solutionId"].get<std::string>();
}

}  // namespace

void provideSampleVenueRoomLookup(const std::filesystem::path& resources, const std::string& language) {
  if (HXServices::current()->locations.locationsUsingFilters) return;
  HXError error;
  auto venue = loadSampleVenueLocations(resources, language, error);
  if (!venue) return;
  auto core = CRCommon::LocationService::create();
  core->setGroups(venue->groups);
  core->registerLocationSources({std::make_shared<SampleVenueLocationSource>(venue->records)});
  auto byId = std::make_shared<const decltype(venue->locationsByCoreId)>(std::move(venue->locationsByCoreId));
  HXServices services = *HXServices::current();
  services.locations.locationsUsingFilters = [core, byId](const std::vector<HXFilter>& filters) {
    std::vector<std::vector<std::shared_ptr<HXLocation>>> answers;
    const HXQuery everything;
    for (const auto& filter : filters) {
      auto& found = answers.emplace_back();
      for (const auto id : core->getLocations(everything.crQuery(), filter.crFilter()))
        if (const auto location = byId->find(id); location != byId->end()) found.push_back(location->second);
    }
    return answers;
  };
  HXServices::install(std::move(services));
}

namespace {

// "From <a> to <b>" when the leg has addresses to show.
std::string legAddresses(const HXRouteLeg& leg) {
  const auto from = leg.start_address().value_or(""), to = leg.end_address().value_or("");
  return from.empty() && to.empty() ? "" : " (" + from + " to " + to + ")";
}

void printRoute(const HXRoute& route) {
  std::size_t legNumber = 0;
  for (const auto& leg : route.legs()) {
    std::printf("  Leg %zu: %s m, %s s%s\n", ++legNumber,
                platform::formatFixed(leg->distance().value_or(0), 0).c_str(),
                platform::formatFixed(leg->duration().value_or(0), 1).c_str(), legAddresses(*leg).c_str());
    for (const auto& step : leg->steps()) {
      const auto& end = step->end_location();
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

bool printSampleVenueOfflineRoute(const std::filesystem::path& resources, const std::string& language) {
  const auto solutionId = solutionIdOf(resources);
  if (solutionId.empty()) {
    std::printf("Offline route: the sample venue names no solution\n");
    return false;
  }
  provideSampleVenueRoomLookup(resources, language);
  // Routing on the device needs nothing from the network: keep the SDK offline meanwhile.
  const auto before = HXServices::current();
  HXServices services = *before;
  services.entryClass.offlineMode = [] { return true; };
  fillRoutingServicesWithOfflineRouting(services.routing);
  HXServices::install(services);

  std::mutex mutex;
  bool answered = false;
  std::shared_ptr<HXRoute> route;
  std::optional<HXError> error;
  services.routing.makeOfflineRoutingService()->getRouteForSolutionId(
      solutionId, "MOLLEA_CAMPUS", kOutsideEntrance, 0, kMeetingRoom, 2, "walking", std::nullopt,
      std::nullopt, std::nullopt, std::nullopt, [&](std::shared_ptr<HXRoute> r, std::optional<HXError> e) {
        std::lock_guard lock(mutex);
        route = std::move(r);
        error = std::move(e);
        answered = true;
      });
  platform::MainLoop::instance().runUntil(
      [&] {
        std::lock_guard lock(mutex);
        return answered;
      },
      std::chrono::seconds(20));
  HXServices::install(*before);

  std::lock_guard lock(mutex);
  if (!route) {
    std::printf("Offline route: none (%s)\n", error ? error->description().c_str() : "no answer");
    return false;
  }
  std::printf("Offline route from the Nexus Hall entrance to the meeting room on floor 2:\n");
  printRoute(*route);
  return true;
}
