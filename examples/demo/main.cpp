// Corvella's example application: an SDK client on the bundled sample venue. It starts
// the SDK with the sample's API key, either against a backend (CORVELLA_API, for example
// tools/loopback_backend serving the sample venue), synchronising the content for offline
// use, or, with no backend, offline from the content bundled in its resources. Then it
// shows the SDK's version, the content language, whether the network can be reached,
// what the SDK serves of the venue, what its locations provider finds for a few searches,
// draws the ground floor into a PNG beside the program, computes a route on the device,
// draws it leg by leg into a PNG per leg and, online, prints directions from a street address outside to a
// room inside. The SDK's developer log goes to a file beside the program.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "Public/Corvella.h"
#include "developer_log_file.h"
#include "sample_venue_directions.h"
#include "sample_venue_map.h"
#include "sample_venue_provider_search.h"
#include "sample_venue_route.h"
#include "sample_venue_route_map.h"
#include "sample_venue_summary.h"
#include "sdk_start.h"

using namespace corvella;

namespace platform = corvella::platform;

namespace {

// The sample venue: the folder given on the command line, else the one installed with
// the SDK (<prefix>/share/corvella/sample-venue).
std::filesystem::path sampleVenueFolder(int argc, char** argv) {
  if (argc > 1) return argv[1];
  return platform::paths().sdkResourcesDirectory / "sample-venue";
}

}  // namespace

int main(int argc, char** argv) {
  // The bundled sample venue stands in for the application's own offline resources.
  const auto sampleVenue = sampleVenueFolder(argc, argv);
  if (!std::filesystem::is_directory(sampleVenue / "res")) {
    std::fprintf(stderr, "usage: %s [sample venue folder]: %s holds no sample venue\n", argv[0],
                 sampleVenue.c_str());
    return 2;
  }
  platform::Paths paths;
  paths.appResourcesDirectory = sampleVenue;
  platform::setPaths(paths);
  // This thread becomes the SDK's main thread; the demo pumps its queue while it waits.
  platform::install();
  const auto logFile = platform::executablePath().parent_path() / "corvella_demo.log";
  const bool logged = routeDeveloperLogToFile(logFile);

  std::printf("Corvella SDK %s\n", CorvellaVersionString);
  if (logged) std::printf("Developer log: %s\n", logFile.c_str());
  const SdkStart start = sdkStartFromEnvironment();
  const int status = startSdk(start) ? 0 : 1;
  if (status == 0) {
    std::printf("Content language: %s\n", Corvella::getLanguage().c_str());
    std::printf(
        "Network: %s\n",
        HXNetworkReachabilityManager::sharedManager()->localizedNetworkReachabilityStatusString().c_str());
    printContentSummary();
    printSampleVenueProviderSearches();
    writeSampleVenueGroundFloorPng(
        sampleVenue, Corvella::getLanguage(),
        platform::executablePath().parent_path() / "sample-venue-ground-floor.png");
    if (const auto route = printSampleVenueOfflineRoute())
      writeSampleVenueRoutePngs(route, sampleVenue, Corvella::getLanguage(),
                                platform::executablePath().parent_path());
    if (start.backendUrl)
      printSampleVenueHybridRoute();
    else
      std::printf("Directions from a street address: skipped, street directions need the network\n");
  }
  // Delivers what the SDK still has queued for the main thread; shutdown ends the rest.
  platform::MainLoop::instance().runUntil([] { return platform::MainLoop::instance().pending() == 0; },
                                          std::chrono::seconds(30));
  platform::shutdown();
  return status;
}
