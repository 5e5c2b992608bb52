/*
 * Measures how long each regional backend takes to answer one GET and keeps the quickest as the
 * current choice. resolveFastestBackend() fills the result and pending lists and starts a probe
 * for each pending backend; the probe's completion hops to the main queue, where
 * handleResultForBackend() stores the time and runs the selection again. The lists and the choice
 * are shared under mutex_, which is released before a request starts or the delegate is called.
 * Results, pending probes and the choice are keyed by the URL without its final slash, so a text
 * must be stripped before it is looked up.
 */
#include "Private/data/backend/HXCRAPIBackendResolver.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "Private/data/backend/HXDataProvider.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"

namespace corvella {

namespace {

// Stands for a failed probe. The selection starts from this same value and asks for a strictly
// smaller time, so a failure cannot win even when it is the only result.
constexpr double kFailedResponseTime = std::numeric_limits<double>::max();

// Linear search by exact key, first match or end(). It is a template so that the const getter and
// the changing methods each get the kind of iterator they need.
template <class Container>
auto findBackend(Container& data, const std::string& backend) {
  return std::find_if(data.begin(), data.end(), [&](const auto& entry) { return entry.first == backend; });
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::shared_ptr<HXCRAPIBackendResolver> HXCRAPIBackendResolver::newAPIBackendResolverWithDelegate(
    std::weak_ptr<HXCRAPIBackendResolverDelegate> delegate) {
  return std::shared_ptr<HXCRAPIBackendResolver>(new HXCRAPIBackendResolver(std::move(delegate)));
}

std::vector<std::string> HXCRAPIBackendResolver::knownBackends() const {
  platform::MutexLock lock(mutex_);
  return knownBackends_;
}

void HXCRAPIBackendResolver::setKnownBackends(std::vector<std::string> backends) {
  platform::MutexLock lock(mutex_);
  knownBackends_ = std::move(backends);
  std::vector<std::string> current;
  // knownBackends_ keeps the texts as they were given, while the other fields hold stripped ones.
  // Comparing against the raw list would drop the result of "host/", which is stored as "host".
  for (const auto& backend : knownBackends_) current.push_back(stringByRemovingTrailingSlash(backend));
  // Erasing the entry is also what makes a probe still in flight harmless:
  // handleResultForBackend() finds no entry for its answer and stops.
  std::erase_if(backendData_, [&](const auto& entry) { return !contains(current, entry.first); });
  std::erase_if(pendingBackendResolves_, [&](const auto& backend) { return !contains(current, backend); });
  // The delegate is not told that the choice is gone. It hears of a new one when the next stored
  // result leads to a selection.
  if (backendUrl_ && !contains(current, *backendUrl_)) backendUrl_.reset();
}

std::optional<std::string> HXCRAPIBackendResolver::backendUrl() const {
  platform::MutexLock lock(mutex_);
  return backendUrl_;
}

std::optional<HXCRAPIBackendResolver::Result> HXCRAPIBackendResolver::resultForBackend(
    const std::string& backend) const {
  platform::MutexLock lock(mutex_);
  auto it = findBackend(backendData_, stringByRemovingTrailingSlash(backend));
  if (it == backendData_.end()) return std::nullopt;
  return it->second;
}

void HXCRAPIBackendResolver::resolveFastestBackend() {
  std::vector<std::string> toProbe;
  {
    platform::MutexLock lock(mutex_);
    for (const auto& known : knownBackends_) {
      auto backend = stringByRemovingTrailingSlash(known);
      // A backend met before keeps its last result, so its old time goes on competing until the
      // new probe overwrites it.
      if (findBackend(backendData_, backend) == backendData_.end())
        backendData_.emplace_back(backend, Result{});
    }
    for (const auto& [backend, result] : backendData_) {
      // A backend is listed as pending once, however often a resolution starts. It is still probed
      // again, because the whole pending list is copied below.
      if (!contains(pendingBackendResolves_, backend)) pendingBackendResolves_.push_back(backend);
    }
    // The copy lets the requests start after the lock is released, and later changes to the
    // pending list do not disturb the loop.
    toProbe = pendingBackendResolves_;
  }
  for (const auto& backend : toProbe) probeBackendResponseTime(backend);
}

void HXCRAPIBackendResolver::probeBackendResponseTime(const std::string& backend) {
  // The answer's latency is a real-world measurement, taken on the steady clock.
  const auto start = std::chrono::steady_clock::now();
  // The request holds no ownership: a resolver released during a probe is not kept alive, and the
  // answer is dropped at lock().
  std::weak_ptr<HXCRAPIBackendResolver> weakSelf = weak_from_this();
  HXDataProvider::RequestOptions options;
  // A probe needs no session, and turning the wait off also limits the whole answer to the data
  // provider's kNoWaitTimeout.
  options.waitForSessionToken = false;
  options.reportErrorsToDelegate = false;  // a probe's failure says nothing about the API key
  HXDataProvider::dataWithContentsOfURL(
      urlStringForBackend(backend), std::nullopt, std::nullopt, options,
      [weakSelf, backend, start](std::optional<HXDataProvider::Bytes>, std::optional<HXError> error,
                                 std::optional<HXDataProvider::HttpResponse> response) {
        // Taken before the hop to the main queue, so a busy main queue does not make a backend
        // look slower.
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const bool answered = response && (response->statusCode == 200 || response->statusCode == 204);
        // A status such as 304 counts as a failure without an error: the result then holds the
        // largest double and an empty error.
        if (error || !answered) seconds = kFailedResponseTime;
        platform::DispatchQueue::main().async([weakSelf, backend, seconds, error] {
          if (auto self = weakSelf.lock()) self->handleResultForBackend(backend, seconds, error);
        });
      });
}

void HXCRAPIBackendResolver::handleResultForBackend(const std::string& backend, double responseTime,
                                                    const std::optional<HXError>& error) {
  const auto key = stringByRemovingTrailingSlash(backend);
  {
    platform::MutexLock lock(mutex_);
    std::erase(pendingBackendResolves_, key);
    auto it = findBackend(backendData_, key);
    // A backend forgotten while its probe ran: its answer no longer counts.
    if (it == backendData_.end()) return;
    it->second = Result{responseTime, error};
  }
  selectBackendWithFastestResponseTime();
}

void HXCRAPIBackendResolver::selectBackendWithFastestResponseTime() {
  std::optional<std::string> chosen;
  {
    platform::MutexLock lock(mutex_);
    // For times 0.30, 0.12 and 0.12 the second backend wins: 0.30 beats the start value, 0.12
    // beats 0.30, and the equal third is not strictly smaller. Ties therefore go to the earlier
    // entry, and entries without an answer are skipped.
    double bestTime = kFailedResponseTime;
    std::optional<std::string> best;
    for (const auto& [backend, result] : backendData_) {
      if (result.responseTime && bestTime > *result.responseTime) {
        bestTime = *result.responseTime;
        best = backend;
      }
    }
    if (!best) {
      // With no successful result left the choice is cleared, and the delegate is not called.
      backendUrl_.reset();
      return;
    }
    // An unchanged winner ends here, so the delegate hears of changes only. It is called below,
    // outside the lock's scope, and can call back into this object without meeting a held mutex.
    if (best == backendUrl_) return;
    backendUrl_ = best;
    chosen = best;
  }
  if (auto delegate = delegate_.lock()) delegate->apiBackendResolver(*this, *chosen);
}

// Removes one slash at most: "host/" becomes "host", "host//" becomes "host/", and an empty text
// stays empty.
std::string HXCRAPIBackendResolver::stringByRemovingTrailingSlash(const std::string& text) {
  if (!text.empty() && text.back() == '/') return text.substr(0, text.size() - 1);
  return text;
}

std::string HXCRAPIBackendResolver::urlStringForBackend(const std::string& backend) {
  return stringByRemovingTrailingSlash(backend);
}

}  // namespace corvella
