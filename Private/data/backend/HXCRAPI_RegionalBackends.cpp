// The backend access object's list of regional backends and the choice of the fastest.
#include <nlohmann/json.hpp>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/services/HXServiceEndpoints.h"
#include "Private/data/services/HXServices.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/semaphore.h"
#include "platform/foundation/mutex.h"
#include "platform/json/json_parse.h"
#include "platform/net/http_session.h"
#include "platform/storage/user_defaults.h"

namespace corvella {

namespace {

// The longest time defaultBackendUrls() blocks its caller while the gateway is asked.
constexpr auto kGatewayListWait = std::chrono::seconds(10);

// The list under "backendUrls" of a gateway answer, only its acceptable backends;
// nullopt when the answer has no such list.
std::optional<std::vector<std::string>> backendListFromGatewayAnswer(const platform::Bytes& body) {
  auto json = platform::parseJson(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
  if (!json || !json->is_object()) return std::nullopt;
  auto it = json->find("backendUrls");
  if (it == json->end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> urls;
  for (const auto& url : *it) {
    // An entry that is no string is skipped and the rest is kept: ["a", 5, "b"] passes "a" and "b"
    // on to the filter.
    if (url.is_string()) urls.push_back(url.get<std::string>());
  }
  // When the filter accepts nothing the result is an empty list, not nullopt. The caller tests for
  // both before it saves the list.
  return HXCRAPI::trustedBackendUrls(urls);
}

// The production backend comes first and the regional ones follow in their configured order;
// duplicates are not removed.
std::vector<std::string> builtInBackends() {
  auto endpoints = HXServices::current()->backend.endpoints;
  std::vector<std::string> backends{endpoints.productionApiUrl};
  backends.insert(backends.end(), endpoints.regionalApiUrls.begin(), endpoints.regionalApiUrls.end());
  return backends;
}

}  // namespace

// Starts from the built-in list and lets a gateway answer replace it, blocking the caller
// meanwhile. Without a body, or when the wait runs out, the built-in list is returned. A body
// without a usable "backendUrls" array gives nullopt, which knownBackends() takes as a reason to
// ask again next time.
std::optional<std::vector<std::string>> HXCRAPI::defaultBackendUrls() {
  struct Outcome {
    platform::Mutex mutex;  // list
    std::optional<std::vector<std::string>> list CORVELLA_GUARDED_BY(mutex);
  };
  // Shared with the download task, which may still be running when the wait runs out and this
  // function has returned. Locals captured by reference would be gone by then; the same holds for
  // the semaphore.
  auto outcome = std::make_shared<Outcome>();
  {
    platform::MutexLock lock(outcome->mutex);
    outcome->list = builtInBackends();
  }
  auto arrived = std::make_shared<platform::Semaphore>(0);
  const auto gateway = HXServices::current()->backend.endpoints.productionApiUrl + "api";
  // The download needs no other queue (least of all main, which is waiting below).
  platform::DispatchQueue::global(platform::Qos::Default).async([outcome, arrived, gateway] {
    auto result = platform::fetchSync(gateway);
    if (result.body) {
      auto list = backendListFromGatewayAnswer(*result.body);
      // Saved before the list is moved into the outcome. This happens even when the answer comes
      // too late for the waiting caller, so a later reading of the stored list can still use it.
      if (list && !list->empty())
        platform::UserDefaults::standard().set(userDefaultsKeyForKnownBackendsList(), *list);
      platform::MutexLock lock(outcome->mutex);
      outcome->list = std::move(list);
    }
    arrived->signal();
  });
  arrived->wait(std::chrono::duration_cast<platform::Duration>(kGatewayListWait));
  // The lock is needed although the wait is over: after a time-out the task may be writing the
  // list at this moment.
  platform::MutexLock lock(outcome->mutex);
  return outcome->list;
}

std::optional<std::vector<std::string>> HXCRAPI::knownBackends() {
  // Looks in memory first, then in the user defaults, then at the gateway. The last step can block
  // for up to kGatewayListWait, so a first call on the main queue may hold it that long.
  if (auto known = knownBackends_.get()) return known;
  std::optional<std::vector<std::string>> known;
  if (auto stored = platform::UserDefaults::standard().stringArray(userDefaultsKeyForKnownBackendsList())) {
    // A stored list is filtered again on reading, since what is accepted now may differ from what
    // was accepted when it was saved. If nothing passes, the gateway is asked.
    auto accepted = HXCRAPI::trustedBackendUrls(*stored);
    if (!accepted.empty()) known = std::move(accepted);
  }
  if (!known) known = defaultBackendUrls();
  knownBackends_.set(known);
  return known;
}

void HXCRAPI::setKnownBackends(const std::optional<std::vector<std::string>>& backends) {
  // A missing or empty list leaves the known one in place, so a poor answer cannot wipe out the
  // backends.
  if (!backends || backends->empty()) return;
  // The comparison goes through knownBackends(), so it may load the stored list or wait for the
  // gateway. An equal list is not written again.
  if (knownBackends() != backends) {
    knownBackends_.set(backends);
    platform::UserDefaults::standard().set(userDefaultsKeyForKnownBackendsList(), *backends);
  }
  const auto resolver = apiBackendResolver_.get();
  // Only an existing resolver is updated; one made later takes its list from knownBackends(). An
  // equal list is not set again.
  if (resolver && resolver->knownBackends() != *backends) resolver->setKnownBackends(*backends);
}

std::shared_ptr<HXCRAPIBackendResolver> HXCRAPI::apiBackendResolver() {
  if (auto resolver = apiBackendResolver_.get()) return resolver;
  auto made = HXCRAPIBackendResolver::newAPIBackendResolverWithDelegate(weak_from_this());
  // The list is fetched before update() is entered, because knownBackends() may block for seconds.
  // With no list the resolver starts empty and resolveBackendUrl() fills it later.
  made->setKnownBackends(knownBackends().value_or(std::vector<std::string>{}));
  // Two first callers at once: the first one stored is kept.
  return apiBackendResolver_.update([&](std::shared_ptr<HXCRAPIBackendResolver>& resolver) {
    if (!resolver) resolver = std::move(made);
    return resolver;
  });
}

void HXCRAPI::resolveBackendUrl() {
  if (useFixedBackendUrl()) return;
  // Offline nothing is probed; the base URL in use is only saved.
  if (HXServices::currentOfflineMode()) {
    saveBaseUrl();
    return;
  }
  auto resolver = apiBackendResolver();
  // A list missing at the last resolution is looked for again.
  if (auto known = knownBackends(); known && resolver->knownBackends() != *known)
    resolver->setKnownBackends(*known);
  resolver->resolveFastestBackend();
}

void HXCRAPI::scheduleBackendResolution() {
  // The weak pointer lets this object go away before the main queue reaches the block, which then
  // does nothing.
  platform::DispatchQueue::main().async([weak = weak_from_this()] {
    if (auto api = weak.lock()) api->resolveBackendUrl();
  });
}

void HXCRAPI::apiBackendResolver(HXCRAPIBackendResolver&, const std::string& backendUrl) {
  // An overriding base URL takes precedence: the resolver's choice is then neither used nor saved.
  if (backendUrl.empty() || !overrideBaseUrl().empty()) return;
  setCurrentBaseUrl(backendUrl);
  saveBaseUrl();
}

}  // namespace corvella
