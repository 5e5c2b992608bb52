// corvella_loopback_backend [--port N] [FOLDER]
//
// Serves the files below FOLDER (default: the current folder) on 127.0.0.1 for manual
// runs of the SDK against a local backend: GET /a/b answers with FOLDER/a/b, carrying
// its modification time as "Last-Modified" and answering 304 to an "If-Modified-Since"
// that repeats it; anything else is 404. Every request is printed. Ctrl-C stops it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/foundation/date_format.h"
#include "tests/support/loopback_server.h"

using corvella::testing::LoopbackAnswer;
using corvella::testing::LoopbackServer;
using corvella::testing::RecordedRequest;

int main(int argc, char** argv) {
  int port = 0;
  std::filesystem::path root = std::filesystem::current_path();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (arg == "--help" || arg == "-h") {
      std::cout << "usage: " << argv[0] << " [--port N] [FOLDER]\n";
      return 0;
    } else {
      root = arg;
    }
  }
  root = std::filesystem::weakly_canonical(root);

  // Block the stop signals before any thread starts, so only sigwait() sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  LoopbackServer server(port);
  server.answerUnrouted([root](const RecordedRequest& request) {
    std::cout << request.method << " " << request.target << std::endl;
    std::filesystem::path file = std::filesystem::weakly_canonical(root / request.path.substr(1));
    auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    std::error_code ec;
    if (request.method != "GET" || rootEnd != root.end() || !std::filesystem::is_regular_file(file, ec)) {
      return LoopbackAnswer::withStatus(404);
    }
    auto modified = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(file, ec));
    std::string lastModified =
        corvella::platform::httpDateString(std::chrono::time_point_cast<std::chrono::microseconds>(modified));
    if (request.header("If-Modified-Since") == lastModified) return LoopbackAnswer::withStatus(304);
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return LoopbackAnswer::ok(content.str()).header("Last-Modified", lastModified);
  });
  std::cout << "serving " << root << " at " << server.baseUrl() << std::endl;
  int received = 0;
  sigwait(&stopSignals, &received);
  return 0;
}
