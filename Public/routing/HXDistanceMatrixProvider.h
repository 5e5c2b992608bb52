#pragma once
// Matrices of travel distances and durations between origins and destinations: from the
// content backend for points inside one route network, or from the map vendor's web
// services for the outdoor world.
//
// The request operations check their arguments on the calling thread and answer those
// errors there, before they return; a backend request then holds the calling thread until
// the backend session has a token (use a background thread). A fetched matrix is handed to
// the completion, then to the delegate, on the HTTP layer's thread, whatever its "status"
// says: judging it is the caller's part. Each request ends in at most one completion.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/routing/HXDistanceMatrixResult.h"
#include "Public/routing/HXRoutingServiceInterface.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class CORVELLA_EXPORT HXDistanceMatrixProviderDelegate {
 public:
  virtual ~HXDistanceMatrixProviderDelegate() = default;
  virtual void onDistanceMatrixResultReady(const std::shared_ptr<HXDistanceMatrixResult>& result) = 0;
};

// A result and no error, or no result and an error of the SDK's domain.
using HXDistanceMatrixCompletion =
    std::function<void(std::shared_ptr<HXDistanceMatrixResult> result, std::optional<HXError> error)>;

class CORVELLA_EXPORT HXDistanceMatrixProvider
    : public std::enable_shared_from_this<HXDistanceMatrixProvider> {
 public:
  using Locations = std::vector<std::string>;
  using Avoid = std::optional<std::vector<std::string>>;
  using Times = std::optional<platform::WallTime>;

  // "{baseUrl}{solutionId}/api/distancematrix/all?graphId={graphId}&"
  static const std::string& backendUrlTemplate();
  // The map vendor's distance matrix, "{mapVendorUrl}/maps/api/distancematrix/json?key={googleApiKey}&";
  // a request is a vendor request exactly when its template is this one.
  static const std::string& googleUrlTemplate();

  std::weak_ptr<HXDistanceMatrixProviderDelegate> delegate() const;
  void setDelegate(std::weak_ptr<HXDistanceMatrixProviderDelegate> delegate);
  std::optional<std::string> solutionId() const;
  void setSolutionId(std::optional<std::string> solutionId);
  std::optional<std::string> googleApiKey() const;
  void setGoogleApiKey(std::optional<std::string> key);
  // The route network of backend requests, read when a request is made.
  std::optional<std::string> graphId() const;
  void setGraphId(std::optional<std::string> graphId);
  // Kept for callers; no request reads it.
  std::optional<std::string> vehicle() const;
  void setVehicle(std::optional<std::string> vehicle);

  // The full request. `urlTemplate` none means the backend template. Origins and
  // destinations are location texts, sent as given. The times are accepted and not sent;
  // user roles go to the backend only. Errors: 101200 without origins or destinations,
  // 101010 in offline mode, 101500 for a vendor request without a key, 101510 / 101520
  // for a backend request without graph id / solution id (all at once, on the calling
  // thread); 100620 for a present but unusable key or id, a failed fetch or an answer
  // that cannot be read (its cause under the underlying-error key).
  void getDistanceMatrixWithUrl(const std::optional<std::string>& urlTemplate, const Locations& origins,
                                const Locations& destinations, const std::optional<std::string>& travelMode,
                                const Avoid& avoid, const Times& depart, const Times& arrive,
                                const std::optional<HXUserRoles>& userRoles,
                                HXDistanceMatrixCompletion completion);
  // Backend.
  void getDistanceMatrixWithOrigins(const Locations& origins, const Locations& destinations,
                                    const std::optional<std::string>& travelMode, const Avoid& avoid,
                                    const Times& depart, const Times& arrive,
                                    const std::optional<HXUserRoles>& userRoles,
                                    HXDistanceMatrixCompletion completion);
  void getDistanceMatrixWithOrigins(const Locations& origins, const Locations& destinations,
                                    const std::optional<std::string>& travelMode, const Avoid& avoid,
                                    const Times& depart, const Times& arrive,
                                    HXDistanceMatrixCompletion completion);
  // Delivers to the delegate only.
  void getDistanceMatrixWithOrigins(const Locations& origins, const Locations& destinations,
                                    const std::optional<std::string>& travelMode);
  // The map vendor.
  void getGoogleDistanceMatrixWithOrigins(const Locations& origins, const Locations& destinations,
                                          const std::optional<std::string>& travelMode, const Avoid& avoid,
                                          const Times& depart, const Times& arrive,
                                          HXDistanceMatrixCompletion completion);
  // Delivers to the delegate only.
  void getGoogleDistanceMatrixWithOrigins(const Locations& origins, const Locations& destinations,
                                          const std::optional<std::string>& travelMode);

  // The URL of a request, or none: no origins or destinations; a vendor request without a
  // key; a backend request without solution id or graph id, or with one that cannot be a
  // path segment; a template of another's making that does not lead to the SDK's backend.
  static std::optional<std::string> urlForFetchingDistanceMatrixWithUrl(
      const std::optional<std::string>& urlTemplate, const std::optional<std::string>& googleApiKey,
      const std::optional<std::string>& solutionId, const std::optional<std::string>& graphId,
      const Locations& origins, const Locations& destinations, const std::optional<std::string>& travelMode,
      const Avoid& avoid, const Times& depart, const Times& arrive,
      const std::optional<HXUserRoles>& userRoles);

  // How many origin-side and destination-side entry points go into one request under the
  // limit `maxElements` on their product (the first ones in priority order are kept). A
  // limit of 0 means no limit.
  static std::pair<std::uint64_t, std::uint64_t> matrixSizeWithinLimit(std::uint64_t origins,
                                                                       std::uint64_t destinations,
                                                                       std::uint64_t maxElements);

 private:
  mutable platform::Mutex mutex_;  // the fields below
  std::weak_ptr<HXDistanceMatrixProviderDelegate> delegate_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> solutionId_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> googleApiKey_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> graphId_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> vehicle_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
