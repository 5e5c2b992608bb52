#pragma once
// Loads a solution's route layer: the obstacles that path optimisation adds to the
// outlines of rooms. Each offline routing service owns one and loads the layer of the
// solution whose route networks it loads.
//
// synchronizeObstacles looks in the process's memory cache, then in the data set's file
// (then the application's offline resources of that solution); a copy found there
// answers at once. Unless the SDK is offline a conditional download follows, whose list
// replaces allObstacles and the memory-cache entry without a second answer.
//
// The route layer only refines path optimisation: one that cannot be had (offline with
// nothing stored, a failed download, an answer that is not a list of obstacles) leaves
// no obstacles, is logged as a warning and is answered without an error, so that routing
// goes on without it. A download that is not a list never replaces the stored copy.
// Every call is answered exactly once, on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Private/routing/network/HXRouteObstacle.h"
#include "Public/data/base/HXError.h"
#include "platform/dispatch/dispatch_queue.h"

namespace corvella {

class HXRouteLayerService {
 public:
  using Obstacles = std::vector<std::shared_ptr<HXRouteObstacle>>;
  using ObstacleList = std::shared_ptr<const Obstacles>;
  using Completion = std::function<void(std::optional<HXError>)>;

  HXRouteLayerService();

  // The obstacles of the solution last loaded; none before the first load. Replaced whole by
  // each load; safe to read from any thread.
  ObstacleList allObstacles() const;

  // The "routelayer" sync URL of a solution and language.
  static std::string urlForFetchingRouteLayer(const std::string& solutionId, const std::string& locale);
  // The serial queue every route-layer service loads on.
  static const std::shared_ptr<platform::DispatchQueue>& sharedQueue();
  // The obstacles of a route-layer document in document order; none for bytes that are not
  // a JSON list.
  static Obstacles routeLayerFromData(std::string_view bytes);

  // Loads the route layer of the solution (its data set, memory-cache entry and URL), in
  // the current language; an empty solution id loads nothing and answers at once.
  void synchronizeObstacles(const std::string& solutionId, Completion completion);

  // The obstacles of allObstacles standing in at least one of the locations.
  Obstacles obstaclesForLocationsWithIds(const std::vector<std::string>& locationIds) const;
  // The obstacles whose room list holds at least one of the ids, each once.
  static Obstacles filterObstacles(const Obstacles& obstacles, const std::vector<std::string>& locationIds);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace corvella
