// corvella_loopback_backend [--port N] [--venue FOLDER] [--keep-asset-urls]
//
// Serves the bundled sample venue (or another folder laid out like it) on 127.0.0.1 the
// way the content backend would, for the example application and for manual runs: the
// session, the sync endpoints in every language of the sample, its images, floor tiles
// and tile package. It first prints what the SDK must be given, as lines a script can
// read:
//   CORVELLA_API=http://127.0.0.1:<port>/
//   CORVELLA_API_KEY=<the sample's API key>
// then one line per request. Ctrl-C stops it.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "tests/support/sample_venue_backend.h"

using corvella::testing::RecordedRequest;
using corvella::testing::SampleVenueBackend;

int main(int argc, char** argv) {
  SampleVenueBackend::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      options.port = std::atoi(argv[++i]);
    } else if (arg == "--venue" && i + 1 < argc) {
      options.venueFolder = argv[++i];
    } else if (arg == "--keep-asset-urls") {
      options.rewriteAssetUrls = false;
    } else {
      std::cout << "usage: " << argv[0] << " [--port N] [--venue FOLDER] [--keep-asset-urls]\n";
      return arg == "--help" || arg == "-h" ? 0 : 2;
    }
  }

  // Block the stop signals before any thread starts, so only sigwait() sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::mutex output;
  options.onAnswer = [&output](const RecordedRequest& request, int status) {
    std::lock_guard lock(output);
    std::cout << status << " " << request.method << " " << request.target << std::endl;
  };
  try {
    SampleVenueBackend backend(options);
    {
      std::lock_guard lock(output);
      std::cout << "CORVELLA_API=" << backend.baseUrl() << "\n"
                << "CORVELLA_API_KEY=" << backend.apiKey() << "\n"
                << "# serving " << options.venueFolder.string() << " in " << backend.languages().size()
                << " language(s); Ctrl-C stops" << std::endl;
    }
    int received = 0;
    sigwait(&stopSignals, &received);
  } catch (const std::exception& error) {
    std::cerr << "corvella_loopback_backend: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
