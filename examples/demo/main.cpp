// Corvella's example application: runs the SDK on the bundled sample venue, offline.
// It shows the SDK's version, the content language, whether the network can be reached,
// and what the sample venue in its offline resources holds.
#include <chrono>
#include <cstdio>

#include "Public/data/CorvellaVersion.h"
#include "Public/data/HXLanguageStore.h"
#include "Public/data/HXNetworkReachabilityManager.h"
#include "Public/data/HXSDKVersion.h"
#include "platform/main_loop.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "sample_venue_summary.h"

namespace platform = corvella::platform;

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
  reachability->setReachabilityStatusChangeBlock([&reported](HXNetworkReachabilityStatus) { reported = true; });
  reachability->startMonitoring();
  // The first report comes through the main queue; wait for it a little while at most.
  platform::MainLoop::instance().runUntil([&reported] { return reported; }, std::chrono::seconds(2));
  std::printf("Network: %s\n", reachability->localizedNetworkReachabilityStatusString().c_str());
  reachability->stopMonitoring();

  printSampleVenueSummary(platform::paths().appResourcesDirectory, cr_getLanguage().value_or("en"));

  platform::shutdown();
  return 0;
}
