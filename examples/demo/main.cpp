// Corvella's example application: runs the SDK on the bundled sample venue, offline.
// It shows the SDK's version, the content language, whether the network can be reached,
// what the sample venue in its offline resources holds, what the location core finds
// in it for a few searches, draws its ground floor into a PNG beside the program, and
// prints directions from a street address outside to a room inside.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "Public/data/entry/CorvellaVersion.h"
#include "Public/data/entry/HXLanguageStore.h"
#include "Public/data/entry/HXSDKVersion.h"
#include "Public/data/locations/HXFilter.h"
#include "Public/data/locations/HXQuery.h"
#include "Public/data/network/HXNetworkReachabilityManager.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/platform.h"
#include "platform/storage/paths.h"
#include "sample_venue_directions.h"
#include "sample_venue_locations.h"
#include "sample_venue_map.h"
#include "sample_venue_provider_search.h"
#include "sample_venue_route.h"
#include "sample_venue_summary.h"

using namespace corvella;

namespace platform = corvella::platform;

namespace {

void printTopHits(const char* title, const CRCommon::LocationService& service,
                  const SampleVenueLocations& venue, const HXQuery& query, const HXFilter& filter) {
  // The location service converts the query and filter this way just before it searches.
  const auto ids = service.getLocations(query.crQuery(), filter.crFilter());
  std::printf("  %s: %zu hit(s)\n", title, ids.size());
  for (std::size_t i = 0; i < ids.size() && i < 5; ++i) {
    const auto& location = *venue.locationsByCoreId.at(ids[i]);
    std::string name = location.name();
    std::replace(name.begin(), name.end(), '\n', ' ');
    std::printf("    %s %s floor %s\n", padded(name, 22).c_str(),
                padded(location.type().value_or("-"), 14).c_str(),
                location.floorName().value_or("-").c_str());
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
  printTopHits("Toilets nearest to the library", *service, *venue, near, toilets);
  return true;
}

}  // namespace

int main() {
  // The bundled sample venue stands in for the application's own offline resources.
  platform::Paths paths;
  paths.appResourcesDirectory = std::filesystem::path(CORVELLA_SOURCE_DIR) / "resources" / "sample-venue";
  platform::setPaths(paths);
  // This thread becomes the SDK's main thread; the demo pumps its queue below.
  platform::install();

  std::printf("Corvella SDK %s (%s)\n", HXSDKVersion::versionString().value_or("unknown").c_str(),
              CorvellaVersionString);
  // The SDK answers "en" while no content language has been chosen.
  std::printf("Content language: %s\n", cr_getLanguage().value_or("en").c_str());

  auto reachability = HXNetworkReachabilityManager::sharedManager();
  bool reported = false;
  reachability->setReachabilityStatusChangeBlock(
      [&reported](HXNetworkReachabilityStatus) { reported = true; });
  reachability->startMonitoring();
  // The first report comes through the main queue; wait for it a little while at most.
  platform::MainLoop::instance().runUntil([&reported] { return reported; }, std::chrono::seconds(2));
  std::printf("Network: %s\n", reachability->localizedNetworkReachabilityStatusString().c_str());
  reachability->stopMonitoring();

  // An application provides its API key; the location index of the core bridge is kept
  // per key.
  provideSampleVenueKey("corvella-demo", cr_getLanguage().value_or("en"));

  printSampleVenueSummary(platform::paths().appResourcesDirectory, cr_getLanguage().value_or("en"));
  printSampleVenueSearches(platform::paths().appResourcesDirectory, cr_getLanguage().value_or("en"));
  printSampleVenueProviderSearches(platform::paths().appResourcesDirectory, cr_getLanguage().value_or("en"));
  writeSampleVenueGroundFloorPng(platform::paths().appResourcesDirectory, cr_getLanguage().value_or("en"),
                                 platform::executablePath().parent_path() / "sample-venue-ground-floor.png");
  printSampleVenueOfflineRoute(platform::paths().appResourcesDirectory, cr_getLanguage().value_or("en"));
#ifdef CORVELLA_DEMO_DIRECTIONS
  printSampleVenueHybridRoute(platform::paths().appResourcesDirectory);
#endif

  platform::shutdown();
  return 0;
}
