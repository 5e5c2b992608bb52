/*
 * Builds the service's URLs as text from a base URL kept in one guarded record, and holds the
 * session token that requests wait for. Construction settles the base URL from the environment,
 * the user defaults or the configured endpoints; afterwards each builder reads the current value
 * anew, so a change of backend shows in the next URL built. Most content URLs go through one sync
 * builder, while live data and booking start from endpoints of their own. Backend URLs can also be
 * checked for trust and mapped to the production host for comparison. Token and refresh error
 * share one mutex and condition variable, so that setting either wakes the waiting threads.
 */
#include "Private/data/backend/HXCRAPI.h"

#include <algorithm>
#include <iterator>

#include "Private/data/services/HXServiceEndpoints.h"
#include "Private/data/services/HXServices.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/text.h"
#include "platform/net/url.h"
#include "platform/net/url_text.h"
#include "platform/storage/user_defaults.h"

namespace corvella {

using corvella::platform::isLoopbackHost;
using corvella::platform::lowerAscii;
using corvella::platform::percentEncodeComponent;
using corvella::platform::percentEncodePathSegment;
using corvella::platform::percentEncodeQueryValue;
using corvella::platform::ProxySettings;
using corvella::platform::Url;

namespace {

// Sent as "v" in every sync URL, so raising it changes the text of all of them, including any used
// as a cache key.
constexpr int kSyncProtocolVersion = 5;

// The entry class supplies its roles through a callable that may be unset; that counts as having
// no roles.
std::vector<std::shared_ptr<HXUserRole>> entryClassUserRoles() {
  const auto services = HXServices::current();
  return services->entryClass.userRoles ? services->entryClass.userRoles()
                                        : std::vector<std::shared_ptr<HXUserRole>>{};
}

// Removes all trailing slashes, so callers can append "/api" or "/" and a segment without doubling
// the slash.
std::string withoutFinalSlash(std::string url) {
  while (url.ends_with('/')) url.pop_back();
  return url;
}

// Joins two parts of a URL's path with exactly one "/".
std::string appendingPathComponent(std::string url, const std::string& component) {
  if (!url.ends_with('/')) url += '/';
  url += component.starts_with('/') ? component.substr(1) : component;
  return url;
}

// Gives an empty string when the URL does not parse.
std::string hostOf(const std::string& url) {
  auto parsed = Url::parse(url);
  return parsed ? parsed->host() : std::string();
}

}  // namespace

std::shared_ptr<HXCRAPI> HXCRAPI::sharedInstance() {
  // The constructor runs inside this static's initialisation, so nothing it calls may come back to
  // sharedInstance() or baseUrl(); re-entering the initialisation is undefined behaviour. That is
  // why the set-up code uses currentBaseUrl() on the object itself.
  static const std::shared_ptr<HXCRAPI> instance = std::make_shared<HXCRAPI>();
  return instance;
}

std::string HXCRAPI::baseUrl() { return sharedInstance()->currentBaseUrl(); }

std::string HXCRAPI::userDefaultsKeyForSolutionBaseUrl() { return "cr-baseurl"; }

std::string HXCRAPI::userDefaultsKeyForKnownBackendsList() { return "cr-knownbackends"; }

HXCRAPI::HXCRAPI() { initializeBaseUrl(); }

// ---- the base URL ------------------------------------------------------------------------

void HXCRAPI::initializeBaseUrl() {
  const auto& env = corvella::platform::environment();
  const HXServiceEndpoints endpoints = HXServices::current()->backend.endpoints;
  // Not a no-op: the getter also looks at the environment, and the setter turns a true answer into
  // a fixed development URL.
  setUseDevEnvironment(useDevEnvironment());
  // Sets URL and flag in one update, so loadBaseUrl, saveBaseUrl and setCurrentBaseUrl leave the
  // choice alone from then on. Each further call replaces the one before, which gives the switches
  // below their precedence.
  auto fixTo = [this](const std::string& url) {
    baseUrl_.update([&](BaseUrl& base) {
      base.overrideUrl = url;
      base.currentUrl = url;
      base.fixed = true;
    });
  };
  if (env.contains("CORVELLA_USE_STAGING_API")) fixTo(endpoints.stagingApiUrl);
  if (env.contains("CORVELLA_USE_PROD_API")) fixTo(endpoints.productionApiUrl);
  // The value is stored as given, without the final slash setCurrentBaseUrl would add. It has to
  // bring its own, because the builders append "sync/" and the like directly.
  if (auto api = env.get("CORVELLA_API")) fixTo(*api);
  if (currentBaseUrl().empty()) loadBaseUrl();
  baseUrl_.update([&](BaseUrl& base) {
    // Reached with nothing stored, but also when a switch supplied an empty URL. In that second
    // case the URL is already marked fixed, so loadBaseUrl does nothing and production is filled
    // in while the flag stays set.
    if (base.currentUrl.empty()) base.currentUrl = endpoints.productionApiUrl;
  });
}

bool HXCRAPI::useDevEnvironment() const {
  // The environment is a second source, so setUseDevEnvironment(false) does not make this false
  // while the variable is present.
  if (baseUrl_.read([](const BaseUrl& base) { return base.useDevEnvironment; })) return true;
  return corvella::platform::environment().contains("CORVELLA_USE_DEV_API");
}

void HXCRAPI::setUseDevEnvironment(bool useDev) {
  const std::string developmentUrl = HXServices::current()->backend.endpoints.developmentApiUrl;
  baseUrl_.update([&](BaseUrl& base) {
    base.useDevEnvironment = useDev;
    // False clears only the flag. A URL that was fixed to the development backend earlier stays
    // current and fixed.
    if (!useDev) return;
    base.overrideUrl = developmentUrl;
    base.currentUrl = developmentUrl;
    base.fixed = true;
  });
}

void HXCRAPI::loadBaseUrl() {
  if (useFixedBackendUrl()) return;
  auto stored = corvella::platform::UserDefaults::standard().string(userDefaultsKeyForSolutionBaseUrl());
  if (stored && !stored->empty()) baseUrl_.update([&](BaseUrl& base) { base.currentUrl = *stored; });
}

void HXCRAPI::saveBaseUrl() {
  // Keeps a URL forced for this run, for example by an environment switch, from being stored and
  // picked up by later runs without the switch.
  if (useFixedBackendUrl()) return;
  corvella::platform::UserDefaults::standard().set(userDefaultsKeyForSolutionBaseUrl(), currentBaseUrl());
}

void HXCRAPI::setCurrentBaseUrl(std::string url) {
  if (!url.ends_with('/')) url += '/';
  baseUrl_.update([&](BaseUrl& base) {
    // The flag is tested inside the update, so a URL fixed by another thread just before cannot be
    // overwritten on the strength of an older reading.
    if (!base.fixed) base.currentUrl = std::move(url);
  });
}

std::string HXCRAPI::currentBaseUrl() const {
  return baseUrl_.read([](const BaseUrl& base) { return base.currentUrl; });
}

std::string HXCRAPI::overrideBaseUrl() const {
  return baseUrl_.read([](const BaseUrl& base) { return base.overrideUrl; });
}

void HXCRAPI::setOverrideBaseUrl(std::string url) {
  // Changes the recorded override only; the current URL and the fixed flag stay as they are.
  baseUrl_.update([&](BaseUrl& base) { base.overrideUrl = std::move(url); });
}

bool HXCRAPI::useFixedBackendUrl() const {
  return baseUrl_.read([](const BaseUrl& base) { return base.fixed; });
}

void HXCRAPI::setUseFixedBackendUrl(bool fixed) {
  // Fixing freezes whatever URL is current; releasing it keeps that URL until something sets or
  // loads another.
  baseUrl_.update([&](BaseUrl& base) { base.fixed = fixed; });
}

std::optional<ProxySettings> HXCRAPI::proxySettings() const {
  static const std::optional<ProxySettings> settings =
      proxySettingsFromEnvironment(corvella::platform::environment());
  return settings;
}

std::optional<ProxySettings> HXCRAPI::proxySettingsFromEnvironment(
    const corvella::platform::Environment& env) {
  auto host = env.get("CORVELLA_PROXY_HOST");
  // A port without a host describes no proxy, while a host without a port leaves the port unset.
  if (!host) return std::nullopt;
  ProxySettings settings{*host, std::nullopt};
  if (auto port = env.get("CORVELLA_PROXY_PORT")) settings.port = corvella::platform::intValue(*port);
  return settings;
}

// ---- content synchronisation URLs --------------------------------------------------------

std::string HXCRAPI::resolvedSolutionId(const std::optional<std::string>& solutionId) const {
  // An id that is given wins even when empty; only a missing one falls back to the API key, and
  // without a key the result is "".
  if (solutionId) return *solutionId;
  return HXServices::currentAPIKey().value_or("");
}

std::string HXCRAPI::urlStringForSyncEndpoint(const std::string& endpoint,
                                              const std::optional<std::string>& solutionId,
                                              const std::optional<std::string>& language) const {
  std::string lang = language ? *language : HXServices::currentLanguage();
  return currentBaseUrl() + "sync/" + endpoint +
         "?solutionId=" + percentEncodeComponent(resolvedSolutionId(solutionId)) +
         "&lr=" + percentEncodeComponent(lang) + "&v=" + std::to_string(kSyncProtocolVersion);
}

// Defines two methods at once: one taking id and language, and one without arguments that passes
// nullopt for both, so key and language are looked up at each call. Both names must be declared in
// the class.
#define HX_SYNC_URL_PAIR(withIdName, currentName, endpoint)                           \
  std::string HXCRAPI::withIdName(const std::optional<std::string>& solutionId,       \
                                  const std::optional<std::string>& language) const { \
    return urlStringForSyncEndpoint(endpoint, solutionId, language);                  \
  }                                                                                   \
  std::string HXCRAPI::currentName() const { return withIdName(std::nullopt, std::nullopt); }

HX_SYNC_URL_PAIR(getDatasetSizeSyncUrlForSolutionId, datasetSizeSyncUrl, "dataset")
HX_SYNC_URL_PAIR(graphSyncUrlForSolutionId, graphSyncUrl, "graph")
HX_SYNC_URL_PAIR(venueSyncUrlForSolutionId, venueSyncUrl, "venues")
HX_SYNC_URL_PAIR(buildingSyncUrlForSolutionId, buildingSyncUrl, "buildings")
HX_SYNC_URL_PAIR(solutionSyncUrlForSolutionId, solutionSyncUrl, "solutions")
HX_SYNC_URL_PAIR(appDataSyncUrlForSolutionId, appDataSyncUrl, "appconfig")
HX_SYNC_URL_PAIR(categorySyncUrlForSolutionId, categorySyncUrl, "categories")
HX_SYNC_URL_PAIR(tileSyncUrlForSolutionId, tileSyncUrl, "tiles")
HX_SYNC_URL_PAIR(userRolesSyncUrlForSolutionId, userRolesSyncUrl, "appuserroles")
#undef HX_SYNC_URL_PAIR

std::string HXCRAPI::dataSetSyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                                 const std::optional<std::string>& language) const {
  // Uses the same endpoint as getDatasetSizeSyncUrlForSolutionId, so equal arguments give the same
  // URL.
  return urlStringForSyncEndpoint("dataset", solutionId, language);
}

std::string HXCRAPI::routeLayerSyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                                    const std::optional<std::string>& language) const {
  return urlStringForSyncEndpoint("routelayer", solutionId, language);
}

std::string HXCRAPI::locationSyncUrlForSolutionId(
    const std::optional<std::string>& solutionId, const std::optional<std::string>& language,
    const std::vector<std::shared_ptr<HXUserRole>>& userRoles) const {
  std::string url = urlStringForSyncEndpoint("locations", solutionId, language);
  std::vector<std::string> distinct;
  // Null roles are skipped and repeated ids dropped: roles with the ids 7, null, 3, 7 end as
  // "&appUserRoleIds=7,3". The linear search keeps first-seen order, so the same roles in the same
  // order give the same URL.
  for (const auto& role : userRoles) {
    if (!role) continue;
    const std::string& id = role->userRoleId();
    if (std::find(distinct.begin(), distinct.end(), id) == distinct.end()) distinct.push_back(id);
  }
  // Without a usable role the parameter is left out altogether rather than sent empty.
  if (distinct.empty()) return url;
  url += "&appUserRoleIds=";
  // Ids are encoded one at a time so that the commas between them stay literal separators.
  for (std::size_t i = 0; i < distinct.size(); ++i)
    url += (i ? "," : "") + percentEncodeComponent(distinct[i]);
  return url;
}

std::string HXCRAPI::locationSyncUrlForSolutionId(const std::optional<std::string>& solutionId,
                                                  const std::optional<std::string>& language) const {
  // Passes an empty role list, so the URL carries no roles even if the entry class has some;
  // locationSyncUrl() is the form that adds them.
  return locationSyncUrlForSolutionId(solutionId, language, {});
}

std::string HXCRAPI::locationSyncUrl() const {
  return locationSyncUrlForSolutionId(std::nullopt, std::nullopt, entryClassUserRoles());
}

std::vector<std::string> HXCRAPI::allEndpointUrlsForSyncingSolutionId(
    const std::optional<std::string>& solutionId, const std::optional<std::string>& language) const {
  std::vector<std::string> urls;
  // The "dataset" and "tiles" endpoints are not in this list although they have builders of their
  // own. Locations follow separately because only that URL takes roles.
  for (const char* endpoint : {"graph", "venues", "buildings", "solutions", "appconfig", "categories",
                               "appuserroles", "routelayer"}) {
    urls.push_back(urlStringForSyncEndpoint(endpoint, solutionId, language));
  }
  urls.push_back(locationSyncUrlForSolutionId(solutionId, language, entryClassUserRoles()));
  return urls;
}

// ---- other service URLs ------------------------------------------------------------------

std::string HXCRAPI::gatewayUrl() const {
  auto key = HXServices::currentAPIKey();
  // An empty key is treated like a missing one; as a segment it would leave two slashes in a row
  // before "api".
  if (!key || key->empty()) return currentBaseUrl() + "api";
  auto segment = percentEncodePathSegment(*key);
  return segment ? currentBaseUrl() + *segment + "/api" : std::string();
}

std::string HXCRAPI::validateKeyURL(const std::string& apiKey) const {
  auto segment = percentEncodePathSegment(apiKey);
  return segment ? currentBaseUrl() + *segment + "/api/validateapikey/" : std::string();
}

std::string HXCRAPI::loggingUrl(const std::string& apiKey) const {
  auto segment = percentEncodePathSegment(apiKey);
  if (!segment) return {};
  // Joining this way also works for a base URL without a final slash, unlike the plain
  // concatenation in gatewayUrl.
  return appendingPathComponent(appendingPathComponent(currentBaseUrl(), *segment), "api/logpackage");
}

std::string HXCRAPI::liveDataUrl(const std::string& pathComponent,
                                 const std::optional<std::string>& apiKey) const {
  auto endpoints = HXServices::current()->backend.endpoints;
  std::string url =
      withoutFinalSlash(useDevEnvironment() ? endpoints.liveDataDevelopmentUrl : endpoints.liveDataUrl);
  url = appendingPathComponent(url + "/api", pathComponent);
  if (apiKey) {
    auto segment = percentEncodePathSegment(*apiKey);
    if (!segment) return {};
    url = appendingPathComponent(url, *segment);
  }
  return url;
}

std::string HXCRAPI::liveDataStateUrl(const std::string& topic) const {
  // Without a key liveDataUrl has no segment to reject and cannot return "", so the query always
  // follows a path.
  return liveDataUrl("state", std::nullopt) + "?topic=" + topic;
}

std::string HXCRAPI::liveUpdateUrl() const {
  auto endpoints = HXServices::current()->backend.endpoints;
  return useDevEnvironment() ? endpoints.liveUpdateDevelopmentHost : endpoints.liveUpdateHost;
}

platform::MqttTransport HXCRAPI::liveUpdateTransport() const {
  const auto& endpoints = HXServices::current()->backend.endpoints;
  return {liveUpdateUrl(), endpoints.liveUpdatePort, endpoints.liveUpdateTrustedCertificates};
}

std::string HXCRAPI::urlForBookingServiceEndpoint(const std::optional<std::string>& endpoint,
                                                  const std::optional<std::string>& solutionId) const {
  auto endpoints = HXServices::current()->backend.endpoints;
  std::string url =
      withoutFinalSlash(useDevEnvironment() ? endpoints.bookingDevelopmentUrl : endpoints.bookingUrl);
  // The id falls back to the API key here too, and is encoded only after that choice, so both
  // sources are held to the one-segment rule.
  auto segment = percentEncodePathSegment(resolvedSolutionId(solutionId));
  if (!segment) return {};
  url += "/" + *segment + "/api/booking";
  // The endpoint is appended as given. Solution "abc" with "available" ends in
  // "/abc/api/booking/available", and without an endpoint in "/abc/api/booking", which
  // urlForBooking relies on.
  if (endpoint) url += "/" + *endpoint;
  return url;
}

std::string HXCRAPI::urlForFetchingBookableLocations(const std::optional<std::string>& solutionId) const {
  return urlForBookingServiceEndpoint("available", solutionId);
}

std::string HXCRAPI::urlForFetchingLocationsConfiguredForBooking(
    const std::optional<std::string>& solutionId) const {
  return urlForBookingServiceEndpoint("bookable", solutionId);
}

std::string HXCRAPI::urlForFetchingLocationBookings(const std::optional<std::string>& solutionId) const {
  return urlForBookingServiceEndpoint("locationbookings", solutionId);
}

std::string HXCRAPI::urlForFetchingUserBookings(const std::optional<std::string>& solutionId) const {
  return urlForBookingServiceEndpoint("userbookings", solutionId);
}

std::string HXCRAPI::urlForBooking(const std::optional<std::string>& solutionId) const {
  return urlForBookingServiceEndpoint(std::nullopt, solutionId);
}

std::string HXCRAPI::messagesUrl(const std::string& solutionId, const std::string& language) const {
  auto segment = percentEncodePathSegment(solutionId);
  if (!segment) return {};
  return currentBaseUrl() + *segment + "/api/messages/?lr=" + percentEncodeQueryValue(language);
}

std::string HXCRAPI::messageDetailsUrl(const std::string& solutionId, const std::string& messageId,
                                       const std::string& language) const {
  auto solution = percentEncodePathSegment(solutionId);
  auto message = percentEncodePathSegment(messageId);
  // Either part being rejected voids the whole URL, so callers must be ready for an empty string.
  if (!solution || !message) return {};
  return currentBaseUrl() + *solution + "/api/messages/details/" + *message +
         "?lr=" + percentEncodeQueryValue(language);
}

// ---- trust -------------------------------------------------------------------------------

bool HXCRAPI::isTrustedBackendUrl(const std::string& url) {
  auto parsed = Url::parse(url);
  return parsed && isTrustedBackendUrl(*parsed);
}

bool HXCRAPI::isTrustedBackendUrl(const Url& url) {
  const auto scheme = lowerAscii(url.scheme());
  const auto host = lowerAscii(url.host());
  const auto services = HXServices::current();
  // Loopback needs both the http scheme and the services' permission; https to localhost gets no
  // exception and has to pass the domain test below.
  if (scheme == "http" && services->backend.loopbackBackendsAllowed && isLoopbackHost(host)) return true;
  if (scheme != "https") return false;
  const auto domain = lowerAscii(services->backend.endpoints.serviceDomain);
  // Without a configured domain no https host is trusted; the suffix test would otherwise look for
  // a bare ".".
  if (domain.empty()) return false;
  // For example.com, a host of ".example.com" fails the size test because nothing stands before
  // the dot, while "a.example.com" is one character longer and passes.
  return host == domain || (host.size() > domain.size() + 1 && host.ends_with("." + domain));
}

std::vector<std::string> HXCRAPI::trustedBackendUrls(const std::vector<std::string>& urls) {
  std::vector<std::string> trusted;
  // The lambda picks the string overload; the bare name of an overloaded function could not be
  // deduced as the predicate.
  std::copy_if(urls.begin(), urls.end(), std::back_inserter(trusted),
               [](const std::string& url) { return isTrustedBackendUrl(url); });
  return trusted;
}

// ---- normalising -------------------------------------------------------------------------

bool HXCRAPI::isCorvellaBackendUrl(const std::optional<std::string>& url) const {
  if (!url) return false;
  // Text that does not parse can still count as a backend URL, but only by beginning with the
  // current base URL.
  if (auto parsed = Url::parse(*url)) return isCorvellaBackendUrl(*parsed);
  std::string base = currentBaseUrl();
  return !base.empty() && url->starts_with(base);
}

bool HXCRAPI::isCorvellaBackendUrl(const Url& url) const {
  std::string base = currentBaseUrl();
  // Lets a base URL outside the service's domain, such as a loopback one, count as a backend while
  // it is current. The answer for such a URL therefore changes with the base URL.
  if (!base.empty() && url.text().starts_with(base)) return true;
  std::string scheme = lowerAscii(url.scheme());
  std::string host = lowerAscii(url.host());
  std::string domainSuffix = "." + lowerAscii(HXServices::current()->backend.endpoints.serviceDomain);
  return (scheme == "https" || scheme == "http") && host.starts_with("api") && host.ends_with(domainSuffix);
}

std::string HXCRAPI::urlByNormalizingCorvellaBackendUrls(const std::string& url) const {
  auto parsed = Url::parse(url);
  // Text that does not parse has no host to replace and comes back unchanged, even where
  // isCorvellaBackendUrl accepts it by its prefix.
  return parsed ? urlByNormalizingCorvellaBackendUrls(*parsed) : url;
}

std::string HXCRAPI::urlByNormalizingCorvellaBackendUrls(const Url& url) const {
  if (!isCorvellaBackendUrl(url)) return url.text();
  return url.replacingHost(hostOf(HXServices::current()->backend.endpoints.productionApiUrl));
}

bool HXCRAPI::isEqualCorvellaBackendUrl(const std::string& url, const std::string& otherUrl) const {
  // Only the backend host is evened out; a different scheme, path or query order still makes two
  // URLs unequal.
  return urlByNormalizingCorvellaBackendUrls(url) == urlByNormalizingCorvellaBackendUrls(otherUrl);
}

bool HXCRAPI::isEqualCorvellaBackendUrl(const std::string& url, const Url& otherUrl) const {
  return urlByNormalizingCorvellaBackendUrls(url) == urlByNormalizingCorvellaBackendUrls(otherUrl);
}

// ---- tokens ------------------------------------------------------------------------------

std::string HXCRAPI::sessionToken() const {
  platform::MutexLock lock(sessionMutex_);
  return sessionToken_;
}

void HXCRAPI::setSessionToken(std::string token) {
  platform::MutexLock lock(sessionMutex_);
  sessionToken_ = std::move(token);
  // Notifying also when the token was emptied is harmless: waiters test their condition again and
  // go on sleeping. All are woken, since one session serves every waiting request.
  sessionChanged_.notify_all();
}

std::optional<HXError> HXCRAPI::sessionTokenRefreshError() const {
  platform::MutexLock lock(sessionMutex_);
  return sessionTokenRefreshError_;
}

void HXCRAPI::setSessionTokenRefreshError(std::optional<HXError> error) {
  platform::MutexLock lock(sessionMutex_);
  sessionTokenRefreshError_ = std::move(error);
  // Clearing the error with nullopt takes the same path; only a real error ends a wait.
  sessionChanged_.notify_all();
}

bool HXCRAPI::waitForSessionOrRefreshError(corvella::platform::MonoTime deadline) const {
  platform::UniqueLock lock(sessionMutex_);
  // The predicate runs with the mutex held, and the wait releases it while sleeping so that the
  // setters can get in. True may mean a refresh error instead of a token, so the caller has to
  // check which one it got; false means the deadline passed with neither.
  return corvella::platform::clock().waitUntil(
      lock.native(), sessionChanged_, deadline,
      [&]() CORVELLA_REQUIRES(sessionMutex_) { return !sessionToken_.empty() || sessionTokenRefreshError_; });
}

}  // namespace corvella
