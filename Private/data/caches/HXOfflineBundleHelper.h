#pragma once
// Offline content carried in the application's own resources, under "res/": which
// solution it belongs to, when it was taken from the backend, whether it includes map
// tiles and route networks, where each endpoint's answer lies, and which date a download
// of the same content may send as "If-Modified-Since".
//
// Layout (all under the application's resources folder):
//   res/cr_sync_solutionid.json  {"solutionId": "<api key>"}
//   res/cr_sync_timestamp.json   {"timestamp": <seconds since 1970>}
//   res/cr_sync_tiles.json       non-empty when tiles are included
//   res/cr_sync_graph.json       present when route networks are included
//   res/cr_<endpoint path, "/" as "_">[_<language>][.json]
// Every resource but the solution-id file is used only for that solution.
#include <optional>
#include <string>

#include "platform/dispatch/clock.h"

namespace corvella {

class HXOfflineBundleHelper {
 public:
  using Date = corvella::platform::WallTime;

  // The resources' solution id, read once per process (retried while missing or bad).
  static std::optional<std::string> offlineDataSolutionId();
  // The resources' timestamp, read the same way; a file without "timestamp" gives 1970.
  static std::optional<Date> offlineDataTimestamp();

  // "cr-tileDataTimestamp-" followed by the current API key.
  static std::string userDefaultsKeyForTileDataTimestamp();
  // The stored tile-data date of the current API key; for the resources' own solution
  // with tiles, never earlier than the resources' timestamp.
  static std::optional<Date> tileDataTimestamp();
  static void setTileDataTimestamp(const std::optional<Date>& date);

  static bool offlineDataHaveMapTilesForSolution(const std::string& solutionId);
  // Route networks cached in the solution's data set (the installed services' routing
  // answers), or in the resources of the resources' own solution.
  static bool offlineDataHaveDirectionGraphsForSolution(const std::string& solutionId);
  // The full path of the route-network document in the resources ("res/cr_sync_graph" of
  // type json) when the resources belong to the solution, else nullopt.
  static std::optional<std::string> offlinePathForDirectionGraphs(const std::string& solutionId);

  // The full path of an endpoint's file in the resources, or nullopt. A language or
  // endpoint that would make the name leave the resources folder gives nullopt.
  static std::optional<std::string> offlinePathForEndpointData(const std::string& endpointPath,
                                                               const std::string& solutionId,
                                                               const std::optional<std::string>& language);
  // The same for a sync URL: its path without the leading "/", its first "lr" item.
  static std::optional<std::string> offlinePathForEndpointUrl(const std::string& url,
                                                              const std::string& solutionId);

  // The "If-Modified-Since" date for downloading `url` into the data set `datasetId`
  // whose file for it is `cachingFile`: the resources' timestamp while the data set has
  // no file of its own and the resources hold the URL's content; else nullopt.
  static std::optional<Date> ifModifiedSinceForBundledUrl(const std::string& url,
                                                          const std::string& cachingFile,
                                                          const std::string& datasetId);

  // Forgets the values held for the process (tests that change the resources folder).
  static void resetForTesting();
};

}  // namespace corvella
