#pragma once
// The content backend of the bundled sample venue, on 127.0.0.1, for tests, benchmarks
// and the example application. For the sample's API key (which is also its solution id)
// it answers what the SDK asks for:
//
//   GET  /                                        the regional probe: 200, empty
//   GET  /api                                     {"backendUrls": [this backend]}
//   GET  /<key>/api                               the session: token, backends, authorisation
//   GET  /<key>/api/validateapikey/               200
//   POST /<key>/api/logpackage                    200 (the package stays in the recorded request)
//   GET  /sync/<endpoint>?solutionId=<key>&lr=<language>&v=5
//        the sample's sync answers in every language it has (another "lr" gets the
//        default language); "dataset" is made here (the groups a synchronisation
//        downloads), "routelayer" is an empty list, "graph" is res/cr_sync_graph.json
//        when the sample has one; anything else ("tiles" too) is 404
//   GET  <image path>[?width=W&height=H&fitMode=cover]   a PNG of that many pixels
//   GET  <the venue's floor tile template path>          a PNG floor tile
//   GET  /tilepackages/<key>/<style>.zip          the floor tiles of the first style as a zip
//   GET  /<key>/api/distancematrix/all, /maps/api/distancematrix/json
//        walking distance matrices (any graphId, mode or vendor key; see
//        sample_venue_map_vendor.h)
//   GET  /maps/api/directions/json                 the map vendor's walking directions
//
// Another key gets 403 from the gateway, the key validation and the log upload, and 404
// from the sync endpoints. Every 200 and 304 carries the content's Last-Modified (the
// sample's timestamp unless changed), and a GET whose If-Modified-Since is not older gets
// 304.
//
// A test picks single files by target: a path ("/sync/venues": any query) or a path with
// its query exactly as sent ("/sync/venues?solutionId=…&lr=da&v=5"); absolute URLs of
// this backend are accepted too. It can make a target fail, hold its answer, change its
// content, and count what was asked and answered.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/loopback_server.h"
#include "tests/support/sample_venue_files.h"

namespace corvella::testing {

class SampleVenueBackend {
 public:
  static constexpr std::size_t kAlways = std::numeric_limits<std::size_t>::max();

  struct Options {
    std::filesystem::path venueFolder = sampleVenueFolder();
    int port = 0;  // 0: an ephemeral port
    // Image and tile URLs in the served content point at this backend (same paths), so the
    // SDK's image and tile requests reach it; false serves the sample's files byte for byte.
    bool rewriteAssetUrls = true;
    std::string sessionToken = "sample-venue-session";
    // The session answer asks the application to sign its users in.
    bool authRequired = false;
    // Told of every answer (status 0: the connection was dropped), on a server thread.
    std::function<void(const RecordedRequest&, int status)> onAnswer;
  };

  SampleVenueBackend();
  explicit SampleVenueBackend(Options options);
  ~SampleVenueBackend();
  SampleVenueBackend(const SampleVenueBackend&) = delete;
  SampleVenueBackend& operator=(const SampleVenueBackend&) = delete;

  // "http://127.0.0.1:<port>/": the SDK's base URL (CORVELLA_API).
  std::string baseUrl() const;
  // The sample's API key; the same text is its solution id.
  const std::string& apiKey() const { return venue_.solutionId; }
  const std::vector<std::string>& languages() const { return venue_.languages; }
  const std::string& defaultLanguage() const { return venue_.defaultLanguage; }
  // The Last-Modified of every answer that was not changed.
  std::chrono::sys_seconds contentTime() const { return venue_.timestamp; }
  const SampleVenueFiles& venue() const { return venue_; }
  LoopbackServer& server() { return server_; }

  // The endpoints of a data set in the SDK's order: graph, venues, buildings, solutions,
  // appconfig, categories, appuserroles, routelayer, locations.
  static const std::vector<std::string>& dataSetEndpoints();
  // "<base>sync/<endpoint>?solutionId=<key>&lr=<language>&v=5".
  std::string syncUrl(std::string_view endpoint, std::string_view language) const;
  // The URL groups of the "dataset" sync file.
  const std::vector<std::string>& imageUrls() const { return imageUrls_; }
  const std::vector<std::string>& externalImageUrls() const { return externalImageUrls_; }
  std::string tilePackageUrl() const;
  // The venue's floor tile URL template as served.
  std::string tilesUrl() const;
  // The file names in the tile package ("<floor>_<z>_<x>_<y>.png"), in archive order.
  std::vector<std::string> tilePackageFiles() const;

  // The body a GET of `target` gets with status 200, or nullopt when it gets another status
  // (faults and held answers aside).
  std::optional<std::string> content(std::string_view target) const;
  // From now on `target` answers `body` with this Last-Modified.
  void changeContent(std::string_view target, std::string body, std::chrono::sys_seconds lastModified);

  // The next `times` requests of `target` get `answer` in place of the content.
  void failOn(std::string_view target, LoopbackAnswer answer, std::size_t times = kAlways);
  // The next `times` requests of `target` get no answer: the connection is reset.
  void dropConnectionOn(std::string_view target, std::size_t times = kAlways);
  // Requests of `target` get their answer only once the gate is open.
  void holdOn(std::string_view target, std::shared_ptr<LoopbackGate> gate);
  // Forgets every fault and held target (changed content stays).
  void clearFaults();

  // Requests of `target` that reached this backend (those a test routed itself on server()
  // aside), held ones included.
  std::size_t requestCount(std::string_view target) const;
  // Of those, the ones answered with `status` (0: dropped).
  std::size_t answerCount(std::string_view target, int status) const;
  // Waits until `count` requests of `target` have arrived; false after `limit` of real time.
  bool waitForRequests(std::string_view target, std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

 private:
  struct Resource {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::string language;  // Content-Language, when the content has one
    std::chrono::sys_seconds lastModified{};
  };
  struct Fault {
    std::string target;
    LoopbackAnswer answer;
    std::size_t remaining;
  };
  struct Answered {
    std::string path;
    std::string target;
    int status;
  };

  LoopbackAnswer answer(const RecordedRequest& request);
  Resource resolve(const std::string& method, std::string_view path, std::string_view query) const;
  Resource syncAnswer(std::string_view endpoint, std::string_view query) const;
  std::optional<Resource> picture(std::string_view path, std::string_view query) const;
  std::optional<Resource> floorTile(std::string_view path) const;
  std::string dataSetFile(const std::string& language) const;
  std::string normalTarget(std::string_view target) const;
  static bool hits(const std::string& target, std::string_view path, std::string_view fullTarget);

  Options options_;
  SampleVenueFiles venue_;
  std::map<std::string, std::string> served_;  // the res files as served, by the same names
  std::vector<std::string> imageUrls_, externalImageUrls_;
  std::map<std::string, std::pair<int, int>> pictureSizes_;  // image path → default width, height
  std::string tilePathTemplate_;
  std::shared_ptr<const std::string> tilePackage_;
  std::vector<std::string> tilePackageFiles_;
  std::map<std::string, std::string> dataSetFiles_;  // by language

  mutable std::mutex mutex_;
  mutable std::condition_variable answered_;
  std::map<std::string, Resource> changed_;
  std::vector<Fault> faults_;
  std::map<std::string, std::shared_ptr<LoopbackGate>> holds_;
  std::vector<Answered> log_;

  // Last, so that it stops before anything its handlers read goes.
  LoopbackServer server_;
};

}  // namespace corvella::testing
