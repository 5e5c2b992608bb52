/*
 * Keeps the obstacles of a route layer current and picks out those that stand in given rooms. A
 * load runs on one serial queue: it publishes the stored copy, answers if there was one, then
 * downloads unless offline and publishes the list that arrives. The list lives in a shared state
 * that queued work and download callbacks hold on to, so they can finish after the service itself
 * is gone. Readers take the list under a mutex and filter it outside the lock.
 */
#include "Private/routing/network/HXRouteLayerService.h"

#include <unordered_set>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/providers/HXContentLookup.h"
#include "Private/data/providers/HXSharedDownloads.h"
#include "Private/data/services/HXServices.h"
#include "corvella_build_config.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"

namespace corvella {

namespace {

using platform::DispatchQueue;
using Obstacles = HXRouteLayerService::Obstacles;
using ObstacleList = HXRouteLayerService::ObstacleList;
using Lookup = HXContentLookup<const Obstacles>;

// A null pointer means the bytes are no list; a list that was read but is empty gives a non-null
// pointer and so counts as found.
ObstacleList parseList(std::string_view bytes) {
  auto obstacles = HXRouteObstacle::listFromData(bytes);
  return obstacles ? std::make_shared<const Obstacles>(std::move(*obstacles)) : nullptr;
}

HXSharedDownloads<const Obstacles>& downloads() {
  static HXSharedDownloads<const Obstacles> shared;
  return shared;
}

void warn(const std::string& why) {
  platform::devLog("No route layer (" + why + "): routes are optimised without obstacles",
                   platform::LogLevel::Warning);
}

}  // namespace

struct HXRouteLayerService::Shared : std::enable_shared_from_this<Shared> {
  mutable platform::Mutex mutex;  // obstacles
  ObstacleList obstacles CORVELLA_GUARDED_BY(mutex);

  // Copies only the pointer under the lock; a reader keeps its list alive while replace puts in
  // another.
  ObstacleList current() const {
    platform::MutexLock lock(mutex);
    return obstacles;
  }
  void replace(ObstacleList list) {
    platform::MutexLock lock(mutex);
    obstacles = std::move(list);
  }

  // Runs on the shared queue.
  void synchronize(const std::string& solutionId, const Completion& completion) {
    auto answer = [completion] { DispatchQueue::main().async([completion] { completion(std::nullopt); }); };
    if (solutionId.empty()) {
      warn("no solution");
      answer();
      return;
    }
    const std::string url = urlForFetchingRouteLayer(solutionId, HXServices::currentLanguage());
    auto stored = Lookup::lookUp(url, solutionId, &parseList);
    // Also runs with null when nothing is stored, so the obstacles of the solution loaded before
    // do not stay in place for this one.
    replace(stored);
    const bool answered = stored != nullptr;
    if (answered) answer();
    if (HXServices::currentOfflineMode()) {
      if (!answered) {
        warn("offline, and nothing stored");
        answer();
      }
      return;
    }
    auto self = shared_from_this();
    downloads().download(url, solutionId, &parseList,
                         [self, url, solutionId, answered, answer](HXCheckedDownload::Result result,
                                                                   const ObstacleList& list) {
                           ObstacleList fresh = list;
                           // Not modified although the first lookup found nothing: the stores are
                           // read again. After an earlier answer the stored list is already in
                           // place.
                           if (result == HXCheckedDownload::Result::NotModified && !answered)
                             fresh = Lookup::lookUp(url, solutionId, &parseList);
                           if (fresh) {
                             if (auto memory = Lookup::memoryCache())
                               memory->setObject(fresh, Lookup::cacheKeyForUrl(url));
                             self->replace(fresh);
                           } else if (result == HXCheckedDownload::Result::Refused) {
                             warn("the download is no list of obstacles; the stored copy stays");
                           } else if (!answered) {
                             warn("the download brought none");
                           }
                           // Answers only if the stored copy did not, which keeps it to one answer
                           // per call.
                           if (!answered) answer();
                         });
  }
};

HXRouteLayerService::HXRouteLayerService() : shared_(std::make_shared<Shared>()) {}

HXRouteLayerService::ObstacleList HXRouteLayerService::allObstacles() const { return shared_->current(); }

std::string HXRouteLayerService::urlForFetchingRouteLayer(const std::string& solutionId,
                                                          const std::string& locale) {
  return HXCRAPI::sharedInstance()->routeLayerSyncUrlForSolutionId(solutionId, locale);
}

const std::shared_ptr<DispatchQueue>& HXRouteLayerService::sharedQueue() {
  static const auto queue =
      DispatchQueue::makeSerial(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXRouteLayerService");
  return queue;
}

Obstacles HXRouteLayerService::routeLayerFromData(std::string_view bytes) {
  return HXRouteObstacle::listFromData(bytes).value_or(Obstacles{});
}

void HXRouteLayerService::synchronizeObstacles(const std::string& solutionId, Completion completion) {
  // Captures the shared state rather than this. An empty completion becomes one that does nothing,
  // because the answer calls it without a check.
  sharedQueue()->async([shared = shared_, solutionId, completion = std::move(completion)] {
    shared->synchronize(
        solutionId, completion ? completion : [](std::optional<HXError>) {});
  });
}

Obstacles HXRouteLayerService::obstaclesForLocationsWithIds(
    const std::vector<std::string>& locationIds) const {
  auto list = allObstacles();
  return list ? filterObstacles(*list, locationIds) : Obstacles{};
}

Obstacles HXRouteLayerService::filterObstacles(const Obstacles& obstacles,
                                               const std::vector<std::string>& locationIds) {
  const std::unordered_set<std::string> wanted(locationIds.begin(), locationIds.end());
  // Tracks obstacles by address: the same object listed twice is taken once, while two objects
  // with equal contents both stay.
  std::unordered_set<const HXRouteObstacle*> taken;
  Obstacles found;
  for (const auto& obstacle : obstacles) {
    if (!obstacle || taken.count(obstacle.get())) continue;
    for (const auto& roomId : obstacle->roomIdList()) {
      if (wanted.count(roomId)) {
        taken.insert(obstacle.get());
        found.push_back(obstacle);
        // One matching room is enough: an obstacle in rooms A and B, asked for with both ids, is
        // added once.
        break;
      }
    }
  }
  return found;
}

}  // namespace corvella
