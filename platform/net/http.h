#pragma once
// The platform's HTTP vocabulary: headers, requests, answers and the transport seam.
// Sessions (http_session.h) put these on libcurl (curl_transport.h); tests talk to a
// loopback server through the same code.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/export.h"

namespace corvella::platform {

using Bytes = std::vector<std::uint8_t>;

// Header fields in the order they were added; names compare without regard to case.
// add() appends to an existing field ("v1, v2" on the wire), set() replaces it.
class CORVELLA_EXPORT HttpHeaders {
 public:
  void add(std::string_view name, std::string_view value);
  void set(std::string_view name, std::string_view value);
  void remove(std::string_view name);
  std::optional<std::string> get(std::string_view name) const;
  bool contains(std::string_view name) const { return get(name).has_value(); }
  const std::vector<std::pair<std::string, std::string>>& all() const { return fields_; }
  bool empty() const { return fields_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

// Header fields that carry credentials: they go only to the origin (scheme, host and port)
// the request was made for and are dropped when a redirect leads elsewhere.
inline constexpr const char* kCredentialHeaderNames[] = {"Authorization", "Cookie", "Corvella-Session-Token"};

struct CORVELLA_EXPORT HttpRequest {
  // Idle interval a request gets unless it sets its own: as on the phone platform, a
  // request fails when nothing moves for this long, however long the whole transfer takes.
  static constexpr std::chrono::seconds kDefaultTimeout{60};

  // An absolute http or https URL without control characters; anything else fails with
  // BadURL or UnsupportedURL before a connection is made.
  std::string url;
  std::string method = "GET";
  // Values must not hold CR, LF or NUL (the request fails before a connection is made).
  HttpHeaders headers;
  // More header fields that carry credentials, besides kCredentialHeaderNames.
  std::vector<std::string> credentialHeaders;
  // Bytes are sent as they are; a path is streamed from that file.
  std::variant<std::monostate, Bytes, std::filesystem::path> body;
  // Idle time-out: the connection must be made, and some byte must move, within every
  // interval of this length. None (or zero): the session's default.
  std::optional<std::chrono::milliseconds> timeout;
  // A limit on the whole transfer, redirects included, however steadily bytes arrive.
  // None (or zero): no limit beyond the idle time-out.
  std::optional<std::chrono::milliseconds> totalTimeout;
};

struct CORVELLA_EXPORT HttpResponse {
  int statusCode = 0;
  std::string url;  // the final URL, after redirects
  HttpHeaders headers;
};

// The platform's user-info keys of transport errors.
inline constexpr char HXErrorFailingURLKey[] = "NSErrorFailingURLStringKey";
inline constexpr char HXErrorDescriptionKey[] = "NSLocalizedDescription";

// A transport failure of HXURLErrorDomain for a request to `url`.
CORVELLA_EXPORT HXError urlError(std::int64_t code, const std::string& url, const std::string& description);

// Proxy for a session. It carries plain and TLS traffic alike (TLS through CONNECT).
struct CORVELLA_EXPORT ProxySettings {
  std::string host;
  std::optional<int> port;
};

class CORVELLA_EXPORT HttpTask {
 public:
  virtual ~HttpTask() = default;
  // Ends the transfer; its completion reports HXURLError::Cancelled unless it already ended.
  virtual void cancel() = 0;
};

struct CORVELLA_EXPORT HttpSessionConfig {
  // The largest answer body taken, counted after decompression: 2 GiB, far above the
  // biggest file of a data set (a tile package). A larger body fails the transfer with
  // HXURLError::DataLengthExceedsMaximum; a download then leaves no file behind.
  static constexpr std::uint64_t kDefaultMaxResponseBytes = std::uint64_t{2} << 30;
  // A compressed answer may grow by this factor at most (beyond its first MiB): real JSON
  // compresses tenfold or so, a compression bomb a thousandfold.
  static constexpr double kDefaultMaxDecompressionRatio = 100;

  // The only proxy a session uses. libcurl's own reading of http_proxy / https_proxy /
  // all_proxy is switched off for every session, so the SDK's traffic goes where the
  // SDK's configuration says and nowhere else.
  std::optional<ProxySettings> proxy;
  std::chrono::milliseconds defaultTimeout = HttpRequest::kDefaultTimeout;
  std::uint64_t maxResponseBytes = kDefaultMaxResponseBytes;
  double maxDecompressionRatio = kDefaultMaxDecompressionRatio;
  std::string userAgent;
  std::string label;  // label of the session's callback queue
};

// Where a transport delivers a transfer's events, all on its transfer thread.
struct CORVELLA_EXPORT HttpTransferSink {
  // Body bytes of the final answer; returning false aborts the transfer.
  std::function<bool(std::span<const std::uint8_t>)> onBody;
  // Once, at the end: the answer seen (if any) and the transport error (if any).
  std::function<void(std::optional<HttpResponse>, std::optional<HXError>)> onComplete;
};

// Tests: every request to a host other than the loopback interface fails at once with
// CannotFindHost, without a name lookup, so that no test reaches out of the machine.
void setLoopbackOnly(bool loopbackOnly);

class CORVELLA_EXPORT HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual std::shared_ptr<HttpTask> start(HttpRequest, const HttpSessionConfig&, HttpTransferSink) = 0;
};

}  // namespace corvella::platform
