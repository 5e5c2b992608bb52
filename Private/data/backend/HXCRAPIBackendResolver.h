#pragma once
// Probes the root of every known regional backend and tells its delegate whenever the
// fastest answer so far (status 200 or 204) changes. Every answer counts as it arrives,
// so the first backend to answer is chosen at once and replaced when a faster answer
// comes in. A failed probe (an error, any other status) never wins.
//
// Results, the pending probes and the choice are changed on the main queue only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXCRAPIBackendResolver;

class HXCRAPIBackendResolverDelegate {
 public:
  virtual ~HXCRAPIBackendResolverDelegate() = default;
  // didDetermineApiBackendUrl: a new fastest backend (without a final "/").
  virtual void apiBackendResolver(HXCRAPIBackendResolver& resolver, const std::string& backendUrl) = 0;
};

class HXCRAPIBackendResolver : public std::enable_shared_from_this<HXCRAPIBackendResolver> {
 public:
  // The outcome of a probe: empty until the backend answered.
  struct Result {
    std::optional<double> responseTime;  // seconds; the largest double after a failure
    std::optional<HXError> error;
  };

  static std::shared_ptr<HXCRAPIBackendResolver> newAPIBackendResolverWithDelegate(
      std::weak_ptr<HXCRAPIBackendResolverDelegate> delegate);

  std::vector<std::string> knownBackends() const;
  // A backend no longer in the list is forgotten: it is neither probed nor chosen again.
  void setKnownBackends(std::vector<std::string> backends);
  // The backend chosen now (without a final "/"), or nullopt.
  std::optional<std::string> backendUrl() const;
  std::optional<Result> resultForBackend(const std::string& backend) const;

  // Probes every known backend (and those still pending from an earlier resolution).
  void resolveFastestBackend();
  void probeBackendResponseTime(const std::string& backend);
  void handleResultForBackend(const std::string& backend, double responseTime,
                              const std::optional<HXError>& error);
  void selectBackendWithFastestResponseTime();

  static std::string stringByRemovingTrailingSlash(const std::string& text);
  // The URL probed for a backend: its root, without a final "/".
  static std::string urlStringForBackend(const std::string& backend);

 private:
  explicit HXCRAPIBackendResolver(std::weak_ptr<HXCRAPIBackendResolverDelegate> delegate)
      : delegate_(std::move(delegate)) {}

  std::weak_ptr<HXCRAPIBackendResolverDelegate> delegate_;
  mutable platform::Mutex mutex_;  // the fields below
  std::vector<std::string> knownBackends_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> backendUrl_ CORVELLA_GUARDED_BY(mutex_);
  // In the order the backends were first met; entries go only with their backend.
  std::vector<std::pair<std::string, Result>> backendData_ CORVELLA_GUARDED_BY(mutex_);
  std::vector<std::string> pendingBackendResolves_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
