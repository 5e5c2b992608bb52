/*
 * Builds the HTTP requests for fetching, downloading, uploading and JSON calls, sends them through
 * one shared session and turns failed answers into errors. Credentials are decided from the URL
 * before anything is sent: the access token and the session token go only to origins that
 * mayReceiveCredentials() accepts. A request that needs a session blocks its calling thread until
 * one exists, and only then reads the session token. Downloads also keep attributes on the stored
 * file, from which the next download decides whether to ask conditionally. Convenience overloads
 * fill in defaults and end in the same few methods.
 */
#include "Private/data/backend/HXDataProvider.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/backend/HXRequestLogText.h"
#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/services/HXServices.h"
#include "corvella_build_config.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/text.h"
#include "platform/net/url.h"
#include "platform/storage/file_system.h"

namespace corvella {

using corvella::platform::HttpRequest;
using corvella::platform::HttpSession;
using corvella::platform::isLoopbackHost;
using corvella::platform::Url;
using corvella::platform::WallTime;

namespace {

void tellErrorDelegate(const HXError& error) {
  // The snapshot is held during the call, so the callback is not destroyed under it when other
  // services are installed meanwhile.
  const auto services = HXServices::current();
  if (services->entryClass.onError) services->entryClass.onError(error);
}

// Holds a request back until a session token exists. Gives the error to fail with when
// the last session refresh failed, or when none ended within the request's time-out (so
// a request never waits for ever).
std::optional<HXError> waitForSession(bool wait, const HttpRequest& request) {
  if (!wait) return std::nullopt;
  auto api = HXCRAPI::sharedInstance();
  auto timeout = request.timeout.value_or(
      std::chrono::duration_cast<std::chrono::milliseconds>(HttpRequest::kDefaultTimeout));
  // The limit is fixed once, before the loop, so waking up does not extend it: with a time-out of
  // 5 s, a wake-up after 3 s without a token leaves 2 s. The monotonic clock keeps changes of the
  // wall time out of it.
  const auto limit = corvella::platform::clock().monotonicNow() + timeout;
  for (;;) {
    // The token is tested before the error, so an existing session lets the request through even
    // if an error is also set.
    if (!api->sessionToken().empty()) return std::nullopt;
    if (auto refreshError = api->sessionTokenRefreshError()) return refreshError;
    // A token or error that came and went meanwhile (a change of key) means waiting on.
    if (!api->waitForSessionOrRefreshError(limit)) {
      return corvella::platform::urlError(HXURLError::TimedOut, request.url, "no session was opened in time");
    }
  }
}

// The request's URL parsed once, where the request enters; nullopt for a text that is no
// URL, which the transport then refuses.
using ParsedUrl = std::optional<Url>;

// Whether the request's credentials go with it, decided once per request.
bool credentialsGoTo(const ParsedUrl& url) { return url && HXDataProvider::mayReceiveCredentials(*url); }

// A GET request with the SDK's version header and, when the URL may receive credentials
// and a token is set, the bearer header.
HttpRequest newRequest(const std::string& text, bool withCredentials) {
  HttpRequest request;
  request.url = text;
  request.method = "GET";
  request.headers.add("Corvella-SDK-Version", "IOS/" CORVELLA_BUILD_VERSION_STRING);
  // Without this test a URL from outside content could carry the user's access token to any host.
  // An empty token adds no header at all.
  if (withCredentials) {
    auto token = HXCRAPI::sharedInstance()->accessToken();
    if (!token.empty()) request.headers.add("Authorization", "Bearer " + token);
  }
  return request;
}

// Kept apart from newRequest() because the session token may not exist until waitForSession()
// returns. It must be called after that wait, or the header would be missing from the first
// requests.
void addSessionTokenHeader(HttpRequest& request, bool withCredentials) {
  if (!withCredentials) return;
  auto token = HXCRAPI::sharedInstance()->sessionToken();
  if (!token.empty()) request.headers.add("Corvella-Session-Token", token);
}

void addHeaders(HttpRequest& request, const std::optional<HXDataProvider::Headers>& headers) {
  if (!headers) return;
  for (const auto& [name, value] : *headers) request.headers.add(name, value);
}

void logDownloadFailure(const HXDataProvider::HttpResponse& response, const std::string& url,
                        const std::optional<std::string>& ifModifiedSince, const HXError& error) {
  corvella::platform::devLog("[E] " + std::to_string(response.statusCode) + " " +
                                 corvella::platform::statusText(response.statusCode) + ": " +
                                 HXMaskedUrl(url) + " (If-Mod-Since = " + ifModifiedSince.value_or("(null)") +
                                 ")",
                             corvella::platform::LogLevel::Error);
  corvella::platform::devLog("[E] error " + error.description(), corvella::platform::LogLevel::Error);
}

// Stores a successful download at `target`: the new file takes the old one's place (and
// none of its attributes), then gets the attributes of this answer.
std::optional<HXError> storeDownload(const std::filesystem::path& downloaded, const std::string& target,
                                     const Url& url, const HXDataProvider::HttpResponse& response) {
  std::error_code failure;
  // The replacement comes first, because the attributes set below belong to the file now at the
  // target; set earlier, they would vanish with the old one. If it fails, nothing is written to
  // the attributes.
  if (!corvella::platform::fsx::replaceItem(target, downloaded, &failure)) {
    return HXError(
        "NSPOSIXErrorDomain", failure.value(),
        {{corvella::platform::HXErrorDescriptionKey, "cannot store " + target + ": " + failure.message()}});
  }
  // Without this header the new file has no date of its own, so a later download without a given
  // date asks unconditionally.
  if (auto lastModified = response.headers.get("Last-Modified")) xattr_setLastModified(target, lastModified);
  // download() compares this URL with the requested one before it trusts the file's date.
  xattr_setDownloadUrl(target, url.text());
  xattr_setApiEndpoint(target, url.decodedPath());
  xattr_setDownloadDate(target, corvella::platform::clock().wallNow());
  xattr_setContentLanguage(target, response.headers.get("Content-Language"));
  return std::nullopt;
}

// Wraps the JSON library's message in an error, so a body that cannot be written reaches the
// completion like any other failure.
HXError serializationError(const std::string& reason) {
  return HXError("NSCocoaErrorDomain", 3851,
                 {{corvella::platform::HXErrorDescriptionKey, "the JSON body cannot be written: " + reason}});
}

}  // namespace

// ---- building blocks ---------------------------------------------------------------------

bool HXDataProvider::mayReceiveCredentials(const std::string& url) {
  // A text that does not parse as a URL gets no credentials.
  const auto parsed = Url::parse(url);
  return parsed && mayReceiveCredentials(*parsed);
}

bool HXDataProvider::mayReceiveCredentials(const Url& url) {
  const auto origin = url.origin();
  // A loopback host is not accepted by the general test. It must match the origin of a configured
  // service below, so an unrelated server on the same device gets no tokens.
  if (!isLoopbackHost(origin.host) && HXCRAPI::isTrustedBackendUrl(url)) return true;
  // The snapshot is held while its endpoints are read: a new install may replace it.
  const auto services = HXServices::current();
  const auto& endpoints = services->backend.endpoints;
  // The current base URL is part of the list, so a backend that was chosen or set at run time is
  // covered along with the configured ones.
  std::vector<std::string> serviceUrls = {HXCRAPI::baseUrl(),      endpoints.productionApiUrl,
                                          endpoints.stagingApiUrl, endpoints.developmentApiUrl,
                                          endpoints.liveDataUrl,   endpoints.liveDataDevelopmentUrl,
                                          endpoints.bookingUrl,    endpoints.bookingDevelopmentUrl};
  serviceUrls.insert(serviceUrls.end(), endpoints.regionalApiUrls.begin(), endpoints.regionalApiUrls.end());
  return std::any_of(serviceUrls.begin(), serviceUrls.end(), [&](const std::string& serviceUrl) {
    const auto service = Url::parse(serviceUrl);
    // Whole origins are compared, so paths make no difference, while another host or port does. A
    // configured text that does not parse matches nothing.
    return service && service->origin() == origin;
  });
}

HttpSession& HXDataProvider::urlSessionForDataProvider() {
  // Made once, on first use, which C++ guards against threads arriving together, and not deleted,
  // so requests late in the process still find it. The proxy settings are read at that moment
  // only; later changes do not reach this session.
  static HttpSession* session = [] {
    corvella::platform::HttpSessionConfig config;
    config.proxy = HXCRAPI::sharedInstance()->proxySettings();
    config.label = std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXDataProvider.session";
    return new HttpSession(std::move(config));
  }();
  return *session;
}

HXError HXDataProvider::handleErrorResponse(const HttpResponse& response,
                                            const std::optional<HXError>& taskError, bool tellDelegate) {
  HXUserInfo info{{"httpStatusCode", std::int64_t{response.statusCode}},
                  {"url", response.url.empty() ? std::string("unknown") : response.url}};
  // The transport's own error is kept as the underlying one, so its cause is not lost behind the
  // status.
  if (taskError) info[HXUnderlyingErrorKey] = std::make_shared<const HXError>(*taskError);
  // 403 becomes Forbidden, which the session code takes as a refused API key; the caller passes
  // other failing statuses, such as 404 or 500, and they become HTTPError.
  HXError error = HXSDKError(response.statusCode == 403 ? HXErrorCode::Forbidden : HXErrorCode::HTTPError,
                             std::move(info));
  // The caller can turn this off for requests whose failure is expected, as the backend probes do;
  // the error is returned either way.
  if (tellDelegate) tellErrorDelegate(error);
  return error;
}

// ---- GET into memory ---------------------------------------------------------------------

void HXDataProvider::dataWithContentsOfURL(const std::string& url,
                                           const std::optional<std::string>& ifModifiedSince,
                                           const std::optional<Headers>& headers, bool waitForSessionToken,
                                           DataCompletion completion) {
  RequestOptions options;
  options.waitForSessionToken = waitForSessionToken;
  dataWithContentsOfURL(url, ifModifiedSince, headers, options, std::move(completion));
}

void HXDataProvider::dataWithContentsOfURL(const std::string& url,
                                           const std::optional<std::string>& ifModifiedSince,
                                           const std::optional<Headers>& headers, RequestOptions options,
                                           DataCompletion completion) {
  const bool waitForSessionToken = options.waitForSessionToken;
  // Decided once and used for both tokens, so the access token and the session token cannot be
  // judged differently within a request.
  const bool withCredentials = credentialsGoTo(Url::parse(url));
  HttpRequest request = newRequest(url, withCredentials);
  if (!waitForSessionToken) {
    // The whole answer within the time, however steadily a server drips it.
    request.timeout = kNoWaitTimeout;
    request.totalTimeout = kNoWaitTimeout;
  }
  addHeaders(request, headers);
  if (ifModifiedSince) request.headers.add("If-Modified-Since", *ifModifiedSince);
  // This blocks the calling thread while there is no session. On refusal the completion runs on
  // that same thread, before this method returns, and nothing is sent.
  if (auto refusal = waitForSession(waitForSessionToken, request)) {
    if (completion) completion(std::nullopt, refusal, std::nullopt);
    return;
  }
  addSessionTokenHeader(request, withCredentials);
  // The request is moved into the task, so the completion needs a copy of its URL and headers for
  // the failure log.
  auto sent = request;
  urlSessionForDataProvider().dataTask(
      std::move(request),
      [sent = std::move(sent), completion = std::move(completion), report = options.reportErrorsToDelegate](
          std::optional<Bytes> body, std::optional<HttpResponse> response, std::optional<HXError> error) {
        // Statuses from 400 on replace the error with one built from the answer. The body is still
        // handed over, so a caller must test the error before using the data.
        if (response && response->statusCode >= 400) {
          error = handleErrorResponse(*response, error, report);
          corvella::platform::devLog(
              "Error fetching " + HXMaskedUrl(sent.url) + " " + HXMaskedHeaderFields(sent.headers),
              corvella::platform::LogLevel::Error);
        }
        if (completion) completion(std::move(body), std::move(error), std::move(response));
      });
}

void HXDataProvider::dataWithContentsOfURL(const std::string& url,
                                           const std::optional<std::string>& ifModifiedSince,
                                           const std::optional<Headers>& headers, DataCompletion completion) {
  dataWithContentsOfURL(url, ifModifiedSince, headers, true, std::move(completion));
}

void HXDataProvider::dataWithContentsOfURLIfModifiedSinceAsDate(const std::string& url,
                                                                const std::optional<WallTime>& date,
                                                                const std::optional<Headers>& headers,
                                                                DataCompletion completion) {
  std::optional<std::string> ifModifiedSince;
  // The date is turned into the HTTP date text. Without a date no If-Modified-Since header is
  // sent.
  if (date) ifModifiedSince = corvella::platform::httpDateString(*date);
  dataWithContentsOfURL(url, ifModifiedSince, headers, std::move(completion));
}

// ---- download into a file ----------------------------------------------------------------

void HXDataProvider::downloadContentsOfURL(const std::string& url, const std::string& toFile,
                                           const std::optional<std::string>& ifModifiedSince,
                                           bool waitForSessionToken, DownloadCompletion completion,
                                           std::optional<std::chrono::milliseconds> totalTimeout) {
  // The text is parsed once here. A failed parse is passed on as nullopt and the request still
  // goes to the transport, so the completion receives its refusal.
  download(url, Url::parse(url), toFile, ifModifiedSince, waitForSessionToken, std::move(completion),
           totalTimeout);
}

void HXDataProvider::downloadContentsOfURL(const Url& url, const std::string& toFile,
                                           const std::optional<std::string>& ifModifiedSince,
                                           bool waitForSessionToken, DownloadCompletion completion,
                                           std::optional<std::chrono::milliseconds> totalTimeout) {
  // The URL is already parsed, so the text is taken from it and not parsed a second time.
  download(url.text(), url, toFile, ifModifiedSince, waitForSessionToken, std::move(completion),
           totalTimeout);
}

void HXDataProvider::download(const std::string& url, const std::optional<Url>& parsed,
                              const std::string& toFile, const std::optional<std::string>& ifModifiedSince,
                              bool waitForSessionToken, DownloadCompletion completion,
                              std::optional<std::chrono::milliseconds> totalTimeout) {
  const bool withCredentials = credentialsGoTo(parsed);
  HttpRequest request = newRequest(url, withCredentials);
  // Limits the whole download when given; nullopt sets no such limit.
  request.totalTimeout = totalTimeout;
  // A file fetched from another URL is no copy of this one: ask for it unconditionally. (A
  // text that is no URL is refused by the transport, condition or not.)
  std::optional<std::string> condition;
  auto storedUrl = xattr_downloadUrl(toFile);
  // A file without a stored URL may use a condition. With a stored URL it may do so only if that
  // counts as the same backend URL as the requested one; otherwise a 304 would leave another
  // resource's content in place.
  if (!storedUrl || (parsed && HXCRAPI::sharedInstance()->isEqualCorvellaBackendUrl(*storedUrl, *parsed))) {
    // A date from the caller comes first, then the one stored with the file. If both are missing,
    // the request is unconditional.
    condition = ifModifiedSince ? ifModifiedSince : xattr_lastModified(toFile);
  }
  if (condition) request.headers.add("If-Modified-Since", *condition);
  // The wait blocks the caller as in the fetch into memory. A refusal is the only case in which
  // the completion gets no file path.
  if (auto refusal = waitForSession(waitForSessionToken, request)) {
    if (completion) completion(std::nullopt, refusal, std::nullopt);
    return;
  }
  addSessionTokenHeader(request, withCredentials);
  std::filesystem::path folder = std::filesystem::path(toFile).parent_path();
  // The download is placed beside its target, so putting it in place stays within one folder; a
  // bare name such as "map.json" has an empty parent and uses ".". The completion gets the target
  // path after failures and a 304 too, so the path alone does not prove that a new file was
  // stored.
  urlSessionForDataProvider().downloadTask(
      std::move(request), folder.empty() ? std::filesystem::path(".") : folder,
      [url, parsed, toFile, condition, completion = std::move(completion)](
          std::optional<std::filesystem::path> downloaded, std::optional<HttpResponse> response,
          std::optional<HXError> error) {
        if (!response) {
          // No answer and no error from the transport would look like success to the caller, so an
          // HTTPError is made up for that case.
          if (!error) error = HXSDKError(HXErrorCode::HTTPError, {{"httpStatusCode", std::int64_t{400}}});
        } else if (response->statusCode >= 400) {
          // A failing answer leaves the file at the target alone: the download is stored only in
          // the branch for statuses below 300.
          error = handleErrorResponse(*response, error);
          logDownloadFailure(*response, url, condition, *error);
        } else if (response->statusCode < 300 && !error && downloaded && parsed) {
          // A text that is no URL never reaches an answer: the transport refuses it.
          error = storeDownload(*downloaded, toFile, *parsed, *response);
        }
        // 304, a redirect that was not followed (it carries no content), or a task error
        // below 400: the file stays as it was.
        if (completion) completion(toFile, std::move(error), std::move(response));
      });
}

void HXDataProvider::downloadContentsOfURL(const std::string& url, const std::string& toFile,
                                           const std::optional<std::string>& ifModifiedSince,
                                           DownloadCompletion completion) {
  // Waits for a session by default and sets no limit on the whole download.
  downloadContentsOfURL(url, toFile, ifModifiedSince, true, std::move(completion));
}

void HXDataProvider::downloadContentsOfURLIfModifiedSinceAsDate(
    const Url& url, const std::string& toFile, const std::optional<WallTime>& date,
    DownloadCompletion completion, std::optional<std::chrono::milliseconds> totalTimeout) {
  std::optional<std::string> ifModifiedSince;
  // Without a date, download() falls back to the date stored with the file, so the request may
  // still be conditional.
  if (date) ifModifiedSince = corvella::platform::httpDateString(*date);
  downloadContentsOfURL(url, toFile, ifModifiedSince, true, std::move(completion), totalTimeout);
}

// ---- JSON requests -----------------------------------------------------------------------

void HXDataProvider::jsonRequestWithMethod(const std::optional<std::string>& method,
                                           const std::optional<nlohmann::json>& body, const std::string& url,
                                           const std::optional<Headers>& headers, bool waitForSessionToken,
                                           DataCompletion completion) {
  // Exists only to give the wait a URL for its error message. It has no time-out of its own, so
  // the default one limits the wait.
  HttpRequest probe;
  probe.url = url;
  if (auto refusal = waitForSession(waitForSessionToken, probe)) {
    if (completion) completion(std::nullopt, refusal, std::nullopt);
    return;
  }
  const bool withCredentials = credentialsGoTo(Url::parse(url));
  // Built after the wait, unlike in the fetch and the download, so the access token is the one
  // valid when the session is ready.
  HttpRequest request = newRequest(url, withCredentials);
  // A missing method means GET.
  request.method = method.value_or("GET");
  addHeaders(request, headers);
  addSessionTokenHeader(request, withCredentials);
  request.headers.add("Content-Type", "application/json");
  request.headers.add("Accept", "application/json");
  if (body) {
    try {
      // dump() throws for text that is not valid UTF-8. The exception is caught here, so the
      // caller learns of it through the completion and nothing is sent.
      std::string text = body->dump();
      request.body = Bytes(text.begin(), text.end());
    } catch (const nlohmann::json::exception& failure) {
      if (completion) completion(std::nullopt, serializationError(failure.what()), std::nullopt);
      return;
    }
  }
  urlSessionForDataProvider().dataTask(
      std::move(request),
      [completion = std::move(completion)](std::optional<Bytes> data, std::optional<HttpResponse> response,
                                           std::optional<HXError> error) {
        // An error status is also reported to the error delegate unless the default of
        // handleErrorResponse() says otherwise; the answer's body is passed on beside the error.
        if (response && response->statusCode >= 400) error = handleErrorResponse(*response, error);
        if (completion) completion(std::move(data), std::move(error), std::move(response));
      });
}

// Always waits for a session, as PUT and DELETE below do. Without a body the request is sent empty
// but still declares JSON.
void HXDataProvider::postJsonObject(const std::optional<nlohmann::json>& body, const std::string& url,
                                    const std::optional<Headers>& headers, DataCompletion completion) {
  jsonRequestWithMethod("POST", body, url, headers, true, std::move(completion));
}

void HXDataProvider::putJsonObject(const std::optional<nlohmann::json>& body, const std::string& url,
                                   const std::optional<Headers>& headers, DataCompletion completion) {
  jsonRequestWithMethod("PUT", body, url, headers, true, std::move(completion));
}

void HXDataProvider::deleteJsonObject(const std::optional<nlohmann::json>& body, const std::string& url,
                                      const std::optional<Headers>& headers, DataCompletion completion) {
  // The body is optional here too and travels with the DELETE when given.
  jsonRequestWithMethod("DELETE", body, url, headers, true, std::move(completion));
}

// ---- upload ------------------------------------------------------------------------------

void HXDataProvider::uploadContentsOfFile(const std::string& path, const std::string& url,
                                          DataCompletion completion) {
  // An upload neither waits for a session nor sends a session token; only the access token goes
  // along, and only if the URL may receive it.
  HttpRequest request = newRequest(url, credentialsGoTo(Url::parse(url)));
  request.method = "POST";
  request.headers.add("Content-Type", "application/json");
  request.headers.add("Accept", "application/json");
  // The body is a path, not bytes, so the file must stay in place until the transport has read it.
  request.body = std::filesystem::path(path);
  urlSessionForDataProvider().uploadTask(
      std::move(request),
      [completion = std::move(completion)](std::optional<Bytes> data, std::optional<HttpResponse> response,
                                           std::optional<HXError> error) {
        // The answer is passed on as it came: a status of 400 or more is not turned into an error
        // here, so the caller must check the status code itself.
        if (completion) completion(std::move(data), std::move(error), std::move(response));
      });
}

}  // namespace corvella
