#pragma once
// The process-wide backend access object: which content backend the SDK talks to (the
// base URL), every URL of the service's HTTP interfaces, the session and access tokens,
// and the normalising of backend URLs so that caches do not depend on which regional
// host answered.
//
// Its state is read and written from several threads (URL builders run wherever their
// callers run, the session refresh and the regional choice on the main queue), so every
// field is guarded and every getter returns a copy.
//
// Values that come from outside (API keys, languages, user-role ids) are percent-encoded
// where they go into a path or a query, so that no such value can change the shape of
// the URL. Ordinary keys and language codes are unchanged by that.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Private/data/backend/HXCRAPIBackendResolver.h"
#include "Private/data/backend/HXCRAPISessionManager.h"
#include "Public/data/base/HXError.h"
#include "Public/data/records/HXUserRole.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/environment.h"
#include "platform/foundation/guarded.h"
#include "platform/foundation/mutex.h"
#include "platform/mqtt/mqtt_session.h"
#include "platform/net/http.h"
#include "platform/net/url.h"

namespace corvella {

class HXCRAPI : public HXCRAPIBackendResolverDelegate,
                public HXCRAPISessionManagerDelegate,
                public std::enable_shared_from_this<HXCRAPI> {
 public:
  using Completion = std::function<void()>;

  // The one instance, made on first use; lives as long as the process. Making it chooses
  // the base URL and starts nothing else: the entry class starts the first choice of the
  // regional backend (scheduleBackendResolution).
  static std::shared_ptr<HXCRAPI> sharedInstance();
  // The shared instance's current base URL.
  static std::string baseUrl();
  static std::string userDefaultsKeyForSolutionBaseUrl();    // "cr-baseurl"
  static std::string userDefaultsKeyForKnownBackendsList();  // "cr-knownbackends"

  // A new instance whose base URL is chosen from the installed environment and the
  // standard user defaults (initializeBaseUrl). The SDK uses sharedInstance(); separate
  // instances serve tests of the choice.
  HXCRAPI();
  HXCRAPI(const HXCRAPI&) = delete;
  HXCRAPI& operator=(const HXCRAPI&) = delete;

  // ---- the base URL --------------------------------------------------------------------
  // The environment switches CORVELLA_USE_DEV_API, CORVELLA_USE_STAGING_API,
  // CORVELLA_USE_PROD_API and CORVELLA_API, in that order (present counts, whatever the
  // value; a later one wins and fixes the URL), else "cr-baseurl", else production.
  void initializeBaseUrl();
  // True when set, or when CORVELLA_USE_DEV_API is present.
  bool useDevEnvironment() const;
  // True also fixes the base URL to the development backend.
  void setUseDevEnvironment(bool useDev);
  // Unless the URL is fixed: a non-empty "cr-baseurl" becomes the current URL.
  void loadBaseUrl();
  // Unless the URL is fixed: stores the current URL under "cr-baseurl".
  void saveBaseUrl();
  // Adds a final "/" when missing; ignored when the URL is fixed or unchanged.
  void setCurrentBaseUrl(std::string url);
  std::string currentBaseUrl() const;
  std::string overrideBaseUrl() const;
  void setOverrideBaseUrl(std::string url);
  bool useFixedBackendUrl() const;
  void setUseFixedBackendUrl(bool fixed);

  // The proxy from CORVELLA_PROXY_HOST / CORVELLA_PROXY_PORT, read once per process.
  std::optional<corvella::platform::ProxySettings> proxySettings() const;
  // The proxy those variables of `env` describe (the reading behind proxySettings()).
  static std::optional<corvella::platform::ProxySettings> proxySettingsFromEnvironment(
      const corvella::platform::Environment& env);

  // ---- content synchronisation URLs ----------------------------------------------------
  // "<base>sync/<endpoint>?solutionId=<id>&lr=<language>&v=5"; no id: the API key; no
  // language: the entry class's, else "en".
  std::string urlStringForSyncEndpoint(const std::string& endpoint,
                                       const std::optional<std::string>& solutionId,
                                       const std::optional<std::string>& language) const;
  std::string dataSetSyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                          const std::optional<std::string>& language) const;
  std::string getDatasetSizeSyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                                 const std::optional<std::string>& language) const;
  std::string datasetSizeSyncUrl() const;
  std::string graphSyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                        const std::optional<std::string>& language) const;
  std::string graphSyncUrl() const;
  // With "&appUserRoleIds=<ids>" when roles are given: each id once, in first-seen order.
  std::string locationSyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                           const std::optional<std::string>& language,
                                           const std::vector<std::shared_ptr<HXUserRole>>& userRoles) const;
  std::string locationSyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                           const std::optional<std::string>& language) const;
  // For the current key and language, with the entry class's current user roles.
  std::string locationSyncUrl() const;
  std::string venueSyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                        const std::optional<std::string>& language) const;
  std::string venueSyncUrl() const;
  std::string buildingSyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                           const std::optional<std::string>& language) const;
  std::string buildingSyncUrl() const;
  std::string solutionSyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                           const std::optional<std::string>& language) const;
  std::string solutionSyncUrl() const;
  std::string appDataSyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                          const std::optional<std::string>& language) const;
  std::string appDataSyncUrl() const;
  std::string categorySyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                           const std::optional<std::string>& language) const;
  std::string categorySyncUrl() const;
  std::string tileSyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                       const std::optional<std::string>& language) const;
  std::string tileSyncUrl() const;
  std::string userRolesSyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                            const std::optional<std::string>& language) const;
  std::string userRolesSyncUrl() const;
  std::string routeLayerSyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                             const std::optional<std::string>& language) const;
  // graph, venues, buildings, solutions, appconfig, categories, appuserroles, routelayer,
  // then locations with the entry class's current user roles.
  std::vector<std::string> allEndpointUrlsForSyncingSolutionId(
      const std::optional<std::string>& solutionId, const std::optional<std::string>& language) const;

  // ---- other service URLs --------------------------------------------------------------
  // A key or solution id goes into these URLs as one path segment, percent-encoded. One
  // that no encoding keeps a segment of its own ("." or "..", which servers read as this
  // or the upper folder, so the request would reach another endpoint without the key)
  // gives "" instead: a URL the transport refuses.
  // "<base><key>/api", or "<base>api" without a key.
  std::string gatewayUrl() const;
  std::string validateKeyURL(const std::string& apiKey) const;
  // "<base><key>/api/logpackage"
  std::string loggingUrl(const std::string& apiKey) const;
  // "<live-data service>/api/<path>[/<key>]" (development variant while useDevEnvironment).
  std::string liveDataUrl(const std::string& pathComponent, const std::optional<std::string>& apiKey) const;
  // liveDataUrl("state") + "?topic=<topic>"; the caller escapes the topic.
  std::string liveDataStateUrl(const std::string& topic) const;
  // The MQTT broker's host name (development variant while useDevEnvironment).
  std::string liveUpdateUrl() const;
  // Where the live-data client connects: that host, the configured port and the
  // authorities trusted for the broker (the system's store unless configured).
  corvella::platform::MqttTransport liveUpdateTransport() const;
  // "<booking service>/<solution id or key>/api/booking[/<endpoint>]"
  std::string urlForBookingServiceEndpoint(const std::optional<std::string>& endpoint,
                                           const std::optional<std::string>& solutionId) const;
  std::string urlForFetchingBookableLocations(const std::optional<std::string>& solutionId) const;
  std::string urlForFetchingLocationsConfiguredForBooking(const std::optional<std::string>& solutionId) const;
  std::string urlForFetchingLocationBookings(const std::optional<std::string>& solutionId) const;
  std::string urlForFetchingUserBookings(const std::optional<std::string>& solutionId) const;
  std::string urlForBooking(const std::optional<std::string>& solutionId) const;
  // "<base><solution id>/api/messages/?lr=<language>"
  std::string messagesUrl(const std::string& solutionId, const std::string& language) const;
  // "<base><solution id>/api/messages/details/<message id>?lr=<language>"; the message id
  // is one more path segment, kept to one like the solution id.
  std::string messageDetailsUrl(const std::string& solutionId, const std::string& messageId,
                                const std::string& language) const;

  // ---- trust ---------------------------------------------------------------------------
  // The security check for backend URLs that come from outside (the gateway's list of
  // regional backends, the list stored by an earlier run): such a backend later receives
  // the session and access tokens, so only an https URL whose host is the service's domain
  // or lies below it is trusted; plain http to 127.0.0.1, ::1 and localhost too while the
  // installed services allow loopback backends (tests).
  static bool isTrustedBackendUrl(const std::string& url);
  static bool isTrustedBackendUrl(const corvella::platform::Url& url);
  // The trusted URLs of `urls`, in their order.
  static std::vector<std::string> trustedBackendUrls(const std::vector<std::string>& urls);

  // ---- normalising ---------------------------------------------------------------------
  // True for a URL that begins with the current base URL, or an http(s) URL whose host
  // begins with "api" and ends with "." and the service's domain. It decides which URLs
  // share one cache entry, not which hosts may be trusted (isTrustedBackendUrl).
  bool isCorvellaBackendUrl(const std::optional<std::string>& url) const;
  bool isCorvellaBackendUrl(const corvella::platform::Url& url) const;
  // A backend URL with the production backend's host (all else kept); others unchanged.
  std::string urlByNormalizingCorvellaBackendUrls(const std::string& url) const;
  std::string urlByNormalizingCorvellaBackendUrls(const corvella::platform::Url& url) const;
  bool isEqualCorvellaBackendUrl(const std::string& url, const std::string& otherUrl) const;
  bool isEqualCorvellaBackendUrl(const std::string& url, const corvella::platform::Url& otherUrl) const;

  // ---- regional backends ---------------------------------------------------------------
  // The built-in backends, or the list the production gateway gives under "backendUrls"
  // (nullopt when its answer has none), waited for at most 10 s on the platform clock.
  // A list that arrives is stored under "cr-knownbackends" even when it comes late, so
  // that later starts need not wait for it again. Blocks the caller.
  static std::optional<std::vector<std::string>> defaultBackendUrls();
  // The field, else the stored list (a non-empty array), else defaultBackendUrls(). Only
  // https backends of the service's domain are taken from outside.
  std::optional<std::vector<std::string>> knownBackends();
  // A non-empty list that differs from the known one is kept, stored and handed to the
  // resolver.
  void setKnownBackends(const std::optional<std::vector<std::string>>& backends);
  std::shared_ptr<HXCRAPIBackendResolver> apiBackendResolver();
  // Nothing while the URL is fixed; in offline mode only saveBaseUrl(); else probes the
  // known backends.
  void resolveBackendUrl();
  // Queues resolveBackendUrl() on the main queue (the first choice of the fastest
  // regional backend, asked for by the entry class).
  void scheduleBackendResolution();
  void apiBackendResolver(HXCRAPIBackendResolver& resolver, const std::string& backendUrl) override;

  // ---- session -------------------------------------------------------------------------
  std::shared_ptr<HXCRAPISessionManager> sessionManager();
  std::shared_ptr<HXAuthDetails> authDetails();
  // Keeps `completion` in place of one still pending. Offline: a local token (while the
  // key is valid) and the completion, on the caller's thread; online: asks the gateway.
  // A refresh for another API key than the last one first forgets that key's token and
  // refresh error, so requests for the new key wait for its own session.
  void refreshSessionWithCompletion(Completion completion);
  void generateLocalSessionToken();
  void completeSessionTokenRefresh();
  // "cr-apikeyvalid-" followed by the API key; nullopt without a key.
  std::optional<std::string> userDefaultsKeyForApiKeyValid() const;
  // False only while the backend's refusal of the current key is on record. A change
  // is told to the observers of the property kApiKeyValidProperty of this object
  // (platform::PropertyObservation), before and after it.
  static constexpr char kApiKeyValidProperty[] = "apiKeyValid";
  bool apiKeyValid() const;
  void setApiKeyValid(bool valid);
  // Without a requirement of the current details, or with an access token set.
  bool isAuthorised();
  void sessionManager(HXCRAPISessionManager& manager, const std::optional<std::string>& sessionToken,
                      const std::optional<std::vector<std::string>>& backendUrls,
                      const std::optional<HXError>& error) override;

  // ---- tokens --------------------------------------------------------------------------
  std::string sessionToken() const;
  void setSessionToken(std::string token);
  std::string accessToken() const { return accessToken_.get(); }
  void setAccessToken(std::string token) { accessToken_.set(std::move(token)); }
  std::optional<HXError> sessionTokenRefreshError() const;
  void setSessionTokenRefreshError(std::optional<HXError> error);
  // The application withdrew its key, so no session will open for it: requests waiting for
  // one end at once with `error`, and the next key's session starts afresh.
  void endSessionForWithdrawnKey(HXError error);
  Completion refreshSessionCompletionBlock() const { return refreshSessionCompletionBlock_.get(); }
  void setRefreshSessionCompletionBlock(Completion block) {
    refreshSessionCompletionBlock_.set(std::move(block));
  }

  // Blocks until a session token or a refresh error exists, or until `deadline` on the
  // platform clock; true when one exists. The state is judged under the lock the setters
  // take, so a token set just before the wait is never missed.
  bool waitForSessionOrRefreshError(corvella::platform::MonoTime deadline) const;

 private:
  std::string resolvedSolutionId(const std::optional<std::string>& solutionId) const;
  // Forgets the token and refresh error of a session opened for another API key.
  void beginSessionForKey(const std::optional<std::string>& apiKey);

  // The base URL and what fixes it, changed together.
  struct BaseUrl {
    bool useDevEnvironment = false;
    bool fixed = false;
    std::string currentUrl;
    std::string overrideUrl;
  };
  corvella::platform::Guarded<BaseUrl> baseUrl_;
  corvella::platform::Guarded<std::optional<std::vector<std::string>>> knownBackends_;
  corvella::platform::Guarded<std::shared_ptr<HXCRAPIBackendResolver>> apiBackendResolver_;
  corvella::platform::Guarded<std::shared_ptr<HXCRAPISessionManager>> sessionManager_;
  corvella::platform::Guarded<std::string> accessToken_;
  corvella::platform::Guarded<Completion> refreshSessionCompletionBlock_;
  // The session: a request waiting for one wakes when the token or the refresh error
  // changes.
  mutable platform::Mutex sessionMutex_;  // the session fields below
  mutable std::condition_variable sessionChanged_;
  std::string sessionToken_ CORVELLA_GUARDED_BY(sessionMutex_);
  std::optional<HXError> sessionTokenRefreshError_ CORVELLA_GUARDED_BY(sessionMutex_);
  // The API key of the last refresh, once one started.
  std::optional<std::optional<std::string>> sessionApiKey_ CORVELLA_GUARDED_BY(sessionMutex_);
};

}  // namespace corvella
