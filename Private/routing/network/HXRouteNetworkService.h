#pragma once
// Hands out a solution's route networks. A request is answered from the first place that
// holds a copy: the process's memory cache, the solution's data set, the route-network
// document in the application's resources (only for the solution those resources belong
// to); unless the SDK is offline a conditional download of the current document follows,
// whose content replaces the memory-cache entry for later requests. With no copy anywhere
// the download's outcome is the answer.
//
// Every request that passes the argument checks is answered exactly once, on the main
// thread: with the stored copy, with 101010 when offline with nothing stored, or with the
// download's document or 101400. A stored file, resource or download that is not a
// route-network document (a JSON list) is never answered nor kept, and a download that
// is not one leaves the stored file as it was. Requests for one document share one
// download. A missing or empty solution id is answered at once, on the calling thread,
// with 101200 (its reason under "msg").
//
// Loads run one at a time on the service's serial queue; answers are posted to the main
// thread; downloads end on the HTTP layer's callback queue.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Private/routing/network/HXRouteNetworkData.h"
#include "Public/data/base/HXError.h"
#include "platform/dispatch/dispatch_queue.h"

namespace corvella {

class HXRouteNetworkService {
 public:
  using Completion = std::function<void(std::shared_ptr<HXRouteNetworkData>, std::optional<HXError>)>;

  HXRouteNetworkService() = delete;

  static const std::shared_ptr<platform::DispatchQueue>& sharedRouteNetworkServiceQueue();

  // True when the load was queued; false when an argument was missing (no completion: only
  // the argument-check line is logged).
  static bool getRouteNetworkForSolution(const std::optional<std::string>& solutionId, Completion completion);
  static bool getRouteNetworkForCurrentSolutionWithCompletion(Completion completion);

  // The document's sync URL in the current language, which is also its cache key.
  static std::string cacheKeyForSolutionId(const std::string& solutionId);
  // The solution's document as the process's memory cache holds it now (a refresh
  // replaces it there); none when it holds none. Reads nothing else.
  static std::shared_ptr<HXRouteNetworkData> documentInMemoryForSolutionId(const std::string& solutionId);
  // Whether the solution's data set holds the document's file (memory and resources aside).
  static bool isCachedDataAvailableForSolutionId(const std::string& solutionId);

  // The bytes as a route-network document; none when they are not one.
  static std::shared_ptr<HXRouteNetworkData> documentFromData(std::string_view bytes);
};

}  // namespace corvella
