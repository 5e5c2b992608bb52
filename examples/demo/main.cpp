// Corvella's example application: an SDK client on the bundled sample venue. It starts
// the SDK with the sample's API key, either against a backend (CORVELLA_API, for example
// tools/loopback_backend serving the sample venue), synchronising the content for offline
// use, or, with no backend, offline from the content bundled in its resources. Then it
// shows the SDK's version, the content language, whether the network can be reached,
// what the SDK serves of the venue, what the location core finds in it for a few
// searches, and draws its ground floor into a PNG beside the program.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "Public/data/entry/Corvella.h"
#include "Public/data/entry/CorvellaVersion.h"
#include "Public/data/entry/HXSDKVersion.h"
#include "Public/data/locations/HXFilter.h"
#include "Public/data/locations/HXQuery.h"
#include "Public/data/network/HXNetworkReachabilityManager.h"
#include "platform/dispatch/main_loop.h"
#include "platform/dispatch/worker_pool.h"
#include "platform/foundation/platform.h"
#include "platform/storage/paths.h"
#include "sample_venue_locations.h"
#include "sample_venue_map.h"
#include "sample_venue_summary.h"
#include "sdk_start.h"

using namespace corvella;

namespace platform = corvella::platform;

namespace {

// Prints each hit once, with its type, building and floor in the content language, and
// its distance from `from` when given.
void printTopHits(const char* title, const CRCommon::LocationService& service,
                  const SampleVenueLocations& venue, const HXQuery& query, const HXFilter& filter,
                  const std::shared_ptr<HXPoint>& from = nullptr) {
  // The location service converts the query and filter this way just before it searches.
  const auto ids = service.getLocations(query.crQuery(), filter.crFilter());
  std::printf("  %s: %zu hit(s)\n", title, ids.size());
  std::set<std::string> printed;
  for (std::size_t i = 0; i < ids.size() && printed.size() < 5; ++i) {
    const auto& location = *venue.locationsByCoreId.at(ids[i]);
    if (!printed.insert(location.locationId().value_or("")).second) continue;
    std::string name = location.name();
    std::replace(name.begin(), name.end(), '\n', ' ');
    const auto type = location.type().value_or("");
    const auto typeName = venue.typeNames.count(type) ? venue.typeNames.at(type) : type;
    const auto building = location.building().value_or("");
    const auto buildingName =
        venue.buildingNames.count(building) ? venue.buildingNames.at(building) : building;
    std::string distance;
    if (const auto point = location.getPoint(); from && point)
      distance = "  " + std::to_string(static_cast<long>(std::lround(from->distanceTo(*point)))) + " m";
    std::printf("    %s %s %s floor %s%s\n", padded(name, 22).c_str(),
                padded(typeName.empty() ? "-" : typeName, 16).c_str(),
                padded(buildingName.empty() ? "outside" : buildingName, 18).c_str(),
                location.floorName().value_or("-").c_str(), distance.c_str());
  }
}

HXQuery textQuery(const std::string& text) {
  HXQuery query;
  query.setQuery(text);
  return query;
}

// Loads the sample venue's locations into the location core and prints the best hits of
// a few typical searches; false when the resources cannot be read.
bool printSampleVenueSearches(const std::filesystem::path& resources, const std::string& wantedLanguage) {
  const std::string language = sampleVenueLanguage(resources, wantedLanguage);
  HXError error;
  const auto venue = loadSampleVenueLocations(resources, language, error);
  if (!venue) {
    std::printf("Searches: the sample venue cannot be read (%s)\n", error.description().c_str());
    return false;
  }

  const auto service = CRCommon::LocationService::create();
  // Group names are indexed as locations are stored, so the groups come first.
  service->setGroups(venue->groups);
  service->registerLocationSources({std::make_shared<SampleVenueLocationSource>(venue->records)});

  // Every location on any floor, indoors or out, as far as the relevance cut lets through.
  const HXFilter everywhere;
  std::printf("Searches in %zu locations (top 5):\n", venue->records.size());
  printTopHits("\"library\" (a word)", *service, *venue, textQuery("library"), everywhere);
  printTopHits("\"lect\" (a prefix)", *service, *venue, textQuery("lect"), everywhere);
  printTopHits("\"labratory\" (misspelt)", *service, *venue, textQuery("labratory"), everywhere);
  // Meeting rooms are named after cities: these hits come from their category's name.
  printTopHits("\"meeting room\" (two words)", *service, *venue, textQuery("meeting room"), everywhere);

  // Toilets nearest to the library; a floor up or down counts as one metre.
  const auto library = service->getLocations(textQuery("library").crQuery(), everywhere.crFilter());
  if (library.empty()) return true;
  const auto& from = *venue->locationsByCoreId.at(library.front());
  HXQuery near;
  near.setNear(from.getPoint());
  HXFilter toilets;
  toilets.setTypes({"Toilet"});
  printTopHits("Toilets nearest to the library", *service, *venue, near, toilets, from.getPoint());
  return true;
}

}  // namespace

int main() {
  // The bundled sample venue stands in for the application's own offline resources.
  platform::Paths paths;
  paths.appResourcesDirectory = std::filesystem::path(CORVELLA_SOURCE_DIR) / "resources" / "sample-venue";
  platform::setPaths(paths);
  // This thread becomes the SDK's main thread; the demo pumps its queue while it waits.
  platform::install();

  std::printf("Corvella SDK %s (%s)\n", HXSDKVersion::versionString().value_or("unknown").c_str(),
              CorvellaVersionString);
  const int status = startSdk(sdkStartFromEnvironment()) ? 0 : 1;
  if (status == 0) {
    std::printf("Content language: %s\n", Corvella::getLanguage().c_str());
    std::printf(
        "Network: %s\n",
        HXNetworkReachabilityManager::sharedManager()->localizedNetworkReachabilityStatusString().c_str());
    printContentSummary();
    const auto resources = platform::paths().appResourcesDirectory;
    printSampleVenueSearches(resources, Corvella::getLanguage());
    writeSampleVenueGroundFloorPng(
        resources, Corvella::getLanguage(),
        platform::executablePath().parent_path() / "sample-venue-ground-floor.png");
  }
  // Lets the SDK's background work end (icon loads wait for deliveries on the main queue).
  platform::MainLoop::instance().runUntil(
      [] {
        return platform::WorkerPool::instance().isQuiescent() &&
               platform::MainLoop::instance().pending() == 0;
      },
      std::chrono::seconds(30));
  platform::shutdown();
  return status;
}
