#pragma once
// All HTTP traffic of the SDK: GET requests into memory, downloads into files, JSON
// requests and file uploads, through one process-wide URL session (no URL cache; the
// proxy from CORVELLA_PROXY_HOST / CORVELLA_PROXY_PORT as it was when the session was
// made).
//
// Every request carries "Corvella-SDK-Version" and, when the application set an access
// token, "Authorization"; requests other than uploads also carry "Corvella-Session-Token"
// and, unless told otherwise, wait until a session exists. The two credentials go only to
// the service's own hosts (mayReceiveCredentials): content names images on any host.
// Answers with status 400 or more become errors of the SDK's domain (403: 101500, others:
// 101300), which are also handed to the entry class's delegate (the installed services'
// onError).
//
// Completions (and the delegate calls) run on the session's serial callback queue, except
// refusals made before anything is sent, which run on the calling thread before the call
// returns. Callers move results to their own queues.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Public/data/base/HXError.h"
#include "platform/dispatch/clock.h"
#include "platform/net/http.h"
#include "platform/net/http_session.h"
#include "platform/net/url.h"

namespace corvella {

// The user-info key under which a mapped error keeps the transport's own error.
inline constexpr char HXUnderlyingErrorKey[] = "NSUnderlyingError";

class HXDataProvider {
 public:
  using Bytes = corvella::platform::Bytes;
  using HttpResponse = corvella::platform::HttpResponse;
  using Headers = std::map<std::string, std::string>;
  // (body, error, answer); the body of an error answer comes with the error.
  using DataCompletion = std::function<void(std::optional<Bytes> data, std::optional<HXError> error,
                                            std::optional<HttpResponse> response)>;
  // (target file path, error, answer)
  using DownloadCompletion = std::function<void(std::optional<std::string> path, std::optional<HXError> error,
                                                std::optional<HttpResponse> response)>;
  // Time-out of requests that do not wait for a session (the gateway, the backend probes):
  // both the idle time-out and a limit on the whole transfer, so a server that drips its
  // answer cannot hold the refresh or a probe open.
  static constexpr std::chrono::seconds kNoWaitTimeout{10};

  // How a request behaves besides its URL and headers.
  struct RequestOptions {
    // Hold the request until a session token exists (or the session refresh failed).
    bool waitForSessionToken = true;
    // Hand an HTTP error to the entry class's delegate too. Off for the backend probes,
    // whose failures say nothing about the application's key.
    bool reportErrorsToDelegate = true;
  };

  // ---- GET into memory -----------------------------------------------------------------
  static void dataWithContentsOfURL(const std::string& url, const std::optional<std::string>& ifModifiedSince,
                                    const std::optional<Headers>& headers, RequestOptions options,
                                    DataCompletion completion);
  static void dataWithContentsOfURL(const std::string& url, const std::optional<std::string>& ifModifiedSince,
                                    const std::optional<Headers>& headers, bool waitForSessionToken,
                                    DataCompletion completion);
  static void dataWithContentsOfURL(const std::string& url, const std::optional<std::string>& ifModifiedSince,
                                    const std::optional<Headers>& headers, DataCompletion completion);
  static void dataWithContentsOfURLIfModifiedSinceAsDate(
      const std::string& url, const std::optional<corvella::platform::WallTime>& date,
      const std::optional<Headers>& headers, DataCompletion completion);

  // ---- download into a file ------------------------------------------------------------
  // Status 200-299: the answer replaces the file and gets its attributes; 304 or any other
  // answer below 400: the file stays as it is; 400 and above, or no answer: failure, the
  // file stays as it is. "If-Modified-Since" is left out when the file was downloaded from
  // another URL; otherwise it is the given text, else the file's stored last-modified.
  // `totalTimeout`, when given, limits the whole transfer (HttpRequest::totalTimeout).
  static void downloadContentsOfURL(const std::string& url, const std::string& toFile,
                                    const std::optional<std::string>& ifModifiedSince,
                                    bool waitForSessionToken, DownloadCompletion completion,
                                    std::optional<std::chrono::milliseconds> totalTimeout = std::nullopt);
  // The same for a URL parsed where the request entered, which is not parsed again.
  static void downloadContentsOfURL(const corvella::platform::Url& url, const std::string& toFile,
                                    const std::optional<std::string>& ifModifiedSince,
                                    bool waitForSessionToken, DownloadCompletion completion,
                                    std::optional<std::chrono::milliseconds> totalTimeout = std::nullopt);
  static void downloadContentsOfURL(const std::string& url, const std::string& toFile,
                                    const std::optional<std::string>& ifModifiedSince,
                                    DownloadCompletion completion);
  static void downloadContentsOfURLIfModifiedSinceAsDate(
      const corvella::platform::Url& url, const std::string& toFile,
      const std::optional<corvella::platform::WallTime>& date, DownloadCompletion completion,
      std::optional<std::chrono::milliseconds> totalTimeout = std::nullopt);

  // ---- JSON requests -------------------------------------------------------------------
  // Method "GET" when none is given; the body, when given, is sent as compact JSON.
  static void jsonRequestWithMethod(const std::optional<std::string>& method,
                                    const std::optional<nlohmann::json>& body, const std::string& url,
                                    const std::optional<Headers>& headers, bool waitForSessionToken,
                                    DataCompletion completion);
  static void postJsonObject(const std::optional<nlohmann::json>& body, const std::string& url,
                             const std::optional<Headers>& headers, DataCompletion completion);
  static void putJsonObject(const std::optional<nlohmann::json>& body, const std::string& url,
                            const std::optional<Headers>& headers, DataCompletion completion);
  static void deleteJsonObject(const std::optional<nlohmann::json>& body, const std::string& url,
                               const std::optional<Headers>& headers, DataCompletion completion);

  // ---- upload --------------------------------------------------------------------------
  // POSTs the file's content (streamed). No session wait, no session header; the
  // completion gets the task's outcome unchanged (the caller reads the status).
  static void uploadContentsOfFile(const std::string& path, const std::string& url,
                                   DataCompletion completion);

  // ---- building blocks -----------------------------------------------------------------
  // Whether a request to `url` may carry the session and access tokens: an https URL on the
  // service's domain (HXCRAPI::isTrustedBackendUrl, loopback hosts aside), or the origin
  // (scheme, host, port) of the current base URL or of a configured service address. Any
  // other host, loopback ones included, gets neither token; nor does a text that is no URL.
  static bool mayReceiveCredentials(const std::string& url);
  static bool mayReceiveCredentials(const corvella::platform::Url& url);
  static corvella::platform::HttpSession& urlSessionForDataProvider();
  // The SDK's error for an answer with status 400 or more (403: 101500, else 101300) with
  // "httpStatusCode", "url" and the task's error; the entry class's delegate hears it.
  static HXError handleErrorResponse(const HttpResponse& response, const std::optional<HXError>& taskError,
                                     bool tellDelegate = true);

 private:
  // The download of `url`, parsed once by the caller (nullopt: no URL, which the transport
  // refuses as it would any such text).
  static void download(const std::string& url, const std::optional<corvella::platform::Url>& parsed,
                       const std::string& toFile, const std::optional<std::string>& ifModifiedSince,
                       bool waitForSessionToken, DownloadCompletion completion,
                       std::optional<std::chrono::milliseconds> totalTimeout);
};

}  // namespace corvella
