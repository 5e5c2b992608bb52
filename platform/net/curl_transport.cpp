#include "platform/net/curl_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "platform/dispatch/worker_pool.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/text.h"
#include "platform/net/url.h"

namespace corvella::platform {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

std::atomic<bool> loopbackOnlyFlag{false};
bool loopbackOnly() { return loopbackOnlyFlag.load(); }

// Whether the transfer would look up or contact a host outside the machine: a URL with a
// host that is not the loopback interface, not sent through a proxy on loopback.
bool leavesTheMachine(const Url& url, const HttpSessionConfig& config) {
  if (isLoopbackHost(url.host())) return false;
  return !(config.proxy && isLoopbackHost(config.proxy->host));
}

// The platform's code for a redirect loop; error.h keeps only the codes the SDK acts on.
constexpr std::int64_t kTooManyRedirects = -1007;
constexpr int kMaxRedirects = 16;
// Decoded bytes a compressed answer may always have, whatever its ratio.
constexpr std::uint64_t kDecompressionAllowance = 1 << 20;

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// The URL of the text, or why it cannot be fetched. Only http and https are spoken, and a
// control character (a NUL above all, which would cut the text short) never reaches libcurl.
std::variant<Url, HXError> fetchableUrl(const std::string& text) {
  if (hasControlCharacter(text))
    return urlError(HXURLError::BadURL, text, "the URL holds a control character");
  auto url = Url::parse(text);
  if (!url) return urlError(HXURLError::UnsupportedURL, text, "not an absolute URL with a host");
  std::string scheme = lowerAscii(url->scheme());
  if (scheme != "http" && scheme != "https")
    return urlError(HXURLError::UnsupportedURL, text,
                    "the scheme \"" + url->scheme() + "\" is not http or https");
  return *std::move(url);
}

// Why the header fields cannot be sent, or nullopt: a CR, LF or NUL in a value would end the
// field early and let the rest pass as fields (or a request) of its own.
std::optional<HXError> refusedHeaders(const HttpRequest& request) {
  for (const auto& [name, value] : request.headers.all()) {
    bool badName = name.empty() || hasControlCharacter(name) || name.find_first_of(" :") != std::string::npos;
    if (badName || value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return urlError(HXURLError::Unknown, request.url,
                      "the header field \"" + (badName ? std::string("(unnamed)") : name) +
                          "\" holds a line break, a NUL or a character a field name cannot have");
  }
  return std::nullopt;
}

std::int64_t urlErrorCode(CURLcode code, bool cancelled) {
  if (cancelled) return HXURLError::Cancelled;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HXURLError::TimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HXURLError::CannotFindHost;
    case CURLE_COULDNT_CONNECT:
      return HXURLError::CannotConnectToHost;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return HXURLError::NetworkConnectionLost;
    case CURLE_URL_MALFORMAT:
      return HXURLError::BadURL;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HXURLError::UnsupportedURL;
    case CURLE_WRITE_ERROR:
      return HXURLError::CannotWriteToFile;
    case CURLE_TOO_MANY_REDIRECTS:
      return kTooManyRedirects;
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WEIRD_SERVER_REPLY:
      return HXURLError::BadServerResponse;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return HXURLError::SecureConnectionFailed;
    default:
      return HXURLError::Unknown;
  }
}

// Where one leg of a transfer goes: redirects are followed here, not by libcurl, so that
// credentials, methods and schemes can be decided leg by leg.
struct Leg {
  std::string url;
  std::string method;
  bool withBody = true;
  bool withCredentials = true;
  int redirects = 0;
  std::optional<Url> parsedUrl;  // the URL, once the leg has started
};

// Why a transfer was ended by this transport rather than by libcurl.
enum class Ending { None, IdleTimeout, TotalTimeout, TooLarge };

struct Transfer final : HttpTask {
  CurlTransport::Engine* engine = nullptr;
  HttpRequest request;
  HttpSessionConfig config;
  HttpTransferSink sink;
  std::atomic<bool> cancelled{false};
  // The transfer counts as work in flight until its outcome has been handed on.
  WorkerPool::OutstandingWork inFlight;

  // Owned by the transfer thread from here on.
  Leg leg;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::FILE* uploadFile = nullptr;
  HttpResponse incoming;  // headers of the answer being read
  char errorText[CURL_ERROR_SIZE] = {};
  std::optional<std::string> redirect;  // where the answer being read sends us, once known
  bool redirectKnown = false;
  std::uint64_t bodyBytes = 0;
  SteadyTime lastActivity{};
  std::optional<SteadyTime> deadline;  // of the total time-out
  curl_off_t lastDownloaded = 0, lastUploaded = 0;
  Ending ending = Ending::None;

  void cancel() override;
  // Frees the libcurl resources; called on the transfer thread, which alone touches the
  // shared cookie store they are attached to.
  void release() {
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
    if (uploadFile) std::fclose(uploadFile);
    easy = nullptr;
    headerList = nullptr;
    uploadFile = nullptr;
  }

  // A time-out of zero or less means the default, as on the phone platform.
  std::chrono::milliseconds idleTimeout() const {
    for (auto timeout : {request.timeout.value_or(config.defaultTimeout), config.defaultTimeout}) {
      if (timeout.count() > 0) return timeout;
    }
    return HttpRequest::kDefaultTimeout;
  }

  bool isCredential(const std::string& name) const {
    auto same = [&](const std::string& other) { return lowerAscii(other) == lowerAscii(name); };
    return std::any_of(std::begin(kCredentialHeaderNames), std::end(kCredentialHeaderNames),
                       [&](const char* known) { return same(known); }) ||
           std::any_of(request.credentialHeaders.begin(), request.credentialHeaders.end(), same);
  }

  long status() const {
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }

  // The URL a redirect answer sends us to, its "Location" resolved against the URL asked
  // for; nullopt for any other answer. Known once the answer's header has been read.
  const std::optional<std::string>& redirectTarget() {
    if (!redirectKnown) {
      redirectKnown = true;
      long code = status();
      auto location = incoming.headers.get("Location");
      if ((code == 301 || code == 302 || code == 303 || code == 307 || code == 308) && location)
        redirect = resolved(*location, leg.url);
    }
    return redirect;
  }

  static std::optional<std::string> resolved(const std::string& location, const std::string& base) {
    CURLU* url = curl_url();
    std::optional<std::string> result;
    // Any scheme parses here, so that a redirect to ftp: is refused as such afterwards.
    if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
      char* text = nullptr;
      if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) result = text;
      curl_free(text);
    }
    curl_url_cleanup(url);
    return result;
  }

  std::optional<HttpResponse> answerSeen() {
    long code = status();
    if (code <= 0) return std::nullopt;
    HttpResponse response = incoming;
    response.statusCode = static_cast<int>(code);
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    response.url = effective ? effective : leg.url;
    return response;
  }

  // False once the answer's body grew past what the session takes.
  bool withinLimits() {
    if (bodyBytes > config.maxResponseBytes) return false;
    auto encoding = incoming.headers.get("Content-Encoding");
    if (!encoding || lowerAscii(*encoding) == "identity" || bodyBytes <= kDecompressionAllowance) return true;
    curl_off_t received = 0;  // the bytes as they came over the wire, before decoding
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    return static_cast<double>(bodyBytes) <= config.maxDecompressionRatio * static_cast<double>(received);
  }
};

std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->lastActivity = std::chrono::steady_clock::now();
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    transfer->incoming = HttpResponse{};  // a new answer (after a 100 Continue, say)
    transfer->redirectKnown = false;
    transfer->redirect.reset();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    transfer->incoming.headers.add(line.substr(0, colon), value);
  }
  return size * count;
}

std::size_t onBodyBytes(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->lastActivity = std::chrono::steady_clock::now();
  if (transfer->cancelled) return 0;
  // The body of a redirect that will be followed is never handed on.
  if (transfer->redirectTarget()) return size * count;
  transfer->bodyBytes += size * count;
  if (!transfer->withinLimits()) {
    transfer->ending = Ending::TooLarge;
    return 0;
  }
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data), size * count);
  if (transfer->sink.onBody && !transfer->sink.onBody(bytes)) return 0;
  return size * count;
}

std::size_t onUploadBytes(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->cancelled) return CURL_READFUNC_ABORT;
  std::size_t read = std::fread(buffer, 1, size * count, transfer->uploadFile);
  if (read == 0 && std::ferror(transfer->uploadFile)) return CURL_READFUNC_ABORT;
  return read;
}

// Bytes moving either way keep a transfer from counting as idle.
int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto* transfer = static_cast<Transfer*>(user);
  if (downloaded != transfer->lastDownloaded || uploaded != transfer->lastUploaded) {
    transfer->lastDownloaded = downloaded;
    transfer->lastUploaded = uploaded;
    transfer->lastActivity = std::chrono::steady_clock::now();
  }
  return 0;
}

}  // namespace

struct CurlTransport::Engine {
  Mutex mutex;  // queued (running and cookies are the transfer thread's own)
  // Waiting for the transfer thread.
  std::vector<std::shared_ptr<Transfer>> queued CORVELLA_GUARDED_BY(mutex);
  CURLM* multi = nullptr;
  CURLSH* cookies = nullptr;  // used by the transfer thread only
  std::map<CURL*, std::shared_ptr<Transfer>> running;

  Engine() {
    multi = curl_multi_init();
    cookies = curl_share_init();
    curl_share_setopt(cookies, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    std::thread([this] { loop(); }).detach();
  }

  void enqueue(std::shared_ptr<Transfer> transfer) {
    {
      MutexLock lock(mutex);
      queued.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi);
  }

  void wake() { curl_multi_wakeup(multi); }

  [[noreturn]] void loop() {
    for (;;) {
      std::vector<std::shared_ptr<Transfer>> arrivals;
      {
        MutexLock lock(mutex);
        arrivals.swap(queued);
      }
      for (auto& transfer : arrivals) begin(std::move(transfer));
      endCancelledAndOverdue();

      int active = 0;
      curl_multi_perform(multi, &active);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
      }
      endCancelledAndOverdue();
      curl_multi_poll(multi, nullptr, 0, pollMilliseconds(), nullptr);
    }
  }

  // Time-outs are the transport's own: libcurl's low-speed limit is an average, which a
  // server dripping one byte a second satisfies for ever.
  void endCancelledAndOverdue() {
    auto now = std::chrono::steady_clock::now();
    std::vector<std::pair<CURL*, Ending>> ended;
    for (auto& [easy, transfer] : running) {
      if (transfer->cancelled) {
        ended.emplace_back(easy, Ending::None);
      } else if (transfer->deadline && now >= *transfer->deadline) {
        ended.emplace_back(easy, Ending::TotalTimeout);
      } else if (now - transfer->lastActivity >= transfer->idleTimeout()) {
        ended.emplace_back(easy, Ending::IdleTimeout);
      }
    }
    for (auto [easy, ending] : ended) {
      running.at(easy)->ending = ending;
      finish(easy, ending == Ending::None ? CURLE_ABORTED_BY_CALLBACK : CURLE_OPERATION_TIMEDOUT);
    }
  }

  // Until the next time-out check is due: at most a second, sooner when a transfer's idle
  // or total time-out ends before that.
  int pollMilliseconds() const {
    auto now = std::chrono::steady_clock::now();
    auto wait = std::chrono::milliseconds(1000);
    for (const auto& [easy, transfer] : running) {
      auto idleEnd = transfer->lastActivity + transfer->idleTimeout();
      auto next = transfer->deadline ? std::min(idleEnd, *transfer->deadline) : idleEnd;
      wait = std::min(
          wait, std::chrono::ceil<std::chrono::milliseconds>(std::max(next - now, SteadyTime::duration{})));
    }
    return static_cast<int>(wait.count()) + 1;
  }

  void begin(std::shared_ptr<Transfer> transfer) {
    if (transfer->cancelled) {
      complete(*transfer, std::nullopt, urlError(HXURLError::Cancelled, transfer->request.url, "cancelled"));
      return;
    }
    transfer->leg = Leg{};
    transfer->leg.url = transfer->request.url;
    transfer->leg.method = transfer->request.method;
    if (transfer->request.totalTimeout && transfer->request.totalTimeout->count() > 0)
      transfer->deadline = std::chrono::steady_clock::now() + *transfer->request.totalTimeout;
    if (auto refused = refusedHeaders(transfer->request)) {
      complete(*transfer, std::nullopt, std::move(refused));
      return;
    }
    startLeg(std::move(transfer), std::nullopt);
  }

  // Starts the transfer's current leg; `previous` is the redirect answer that led here.
  void startLeg(std::shared_ptr<Transfer> transfer, std::optional<HttpResponse> previous) {
    auto checked = fetchableUrl(transfer->leg.url);
    if (auto* refused = std::get_if<HXError>(&checked)) {
      complete(*transfer, std::move(previous), std::move(*refused));
      return;
    }
    const Url& url = transfer->leg.parsedUrl.emplace(std::get<Url>(std::move(checked)));
    if (loopbackOnly() && leavesTheMachine(url, transfer->config)) {
      complete(
          *transfer, std::move(previous),
          urlError(HXURLError::CannotFindHost, transfer->request.url, "only loopback hosts are reachable"));
      return;
    }
    std::string failure;
    if (!configure(*transfer, failure)) {
      transfer->release();
      complete(*transfer, std::move(previous), urlError(HXURLError::Unknown, transfer->request.url, failure));
      return;
    }
    transfer->lastActivity = std::chrono::steady_clock::now();
    curl_multi_add_handle(multi, transfer->easy);
    running.emplace(transfer->easy, std::move(transfer));
  }

  void finish(CURL* easy, CURLcode result) {
    auto it = running.find(easy);
    if (it == running.end()) return;
    std::shared_ptr<Transfer> transfer = std::move(it->second);
    running.erase(it);
    curl_multi_remove_handle(multi, easy);
    std::optional<HttpResponse> response = transfer->answerSeen();
    if (result == CURLE_OK && !transfer->cancelled) {
      if (auto target = transfer->redirectTarget()) {
        follow(std::move(transfer), *target, std::move(response));
        return;
      }
    }
    std::optional<HXError> error;
    if (result != CURLE_OK || transfer->cancelled) error = failure(*transfer, result);
    transfer->release();
    complete(*transfer, std::move(response), std::move(error));
  }

  static HXError failure(Transfer& transfer, CURLcode result) {
    const std::string& url = transfer.request.url;
    switch (transfer.ending) {
      case Ending::IdleTimeout:
        return urlError(HXURLError::TimedOut, url,
                        "nothing moved for " + std::to_string(transfer.idleTimeout().count()) + " ms");
      case Ending::TotalTimeout:
        return urlError(HXURLError::TimedOut, url,
                        "the transfer took longer than " +
                            std::to_string(transfer.request.totalTimeout->count()) + " ms");
      case Ending::TooLarge:
        return urlError(HXURLError::DataLengthExceedsMaximum, url,
                        "the answer's body grew past " + std::to_string(transfer.config.maxResponseBytes) +
                            " bytes or " + std::to_string(transfer.config.maxDecompressionRatio) +
                            " times its compressed size");
      case Ending::None:
        break;
    }
    std::string text = transfer.errorText[0] ? transfer.errorText : curl_easy_strerror(result);
    return urlError(urlErrorCode(result, transfer.cancelled), url, text);
  }

  // Sends the transfer on to where a redirect answer points. Methods change as browsers
  // change them (303: GET; 301 and 302 after a POST: GET); credentials stay behind when the
  // new place is another origin.
  void follow(std::shared_ptr<Transfer> transfer, const std::string& target,
              std::optional<HttpResponse> answer) {
    transfer->release();
    Leg& leg = transfer->leg;
    if (++leg.redirects > kMaxRedirects) {
      complete(*transfer, std::move(answer),
               urlError(kTooManyRedirects, transfer->request.url,
                        "more than " + std::to_string(kMaxRedirects) + " redirects"));
      return;
    }
    int code = answer ? answer->statusCode : 0;
    if ((code == 303 && leg.method != "HEAD") || ((code == 301 || code == 302) && leg.method == "POST")) {
      leg.method = "GET";
      leg.withBody = false;
    }
    const auto next = Url::parse(target);
    if (!next || !leg.parsedUrl || next->origin() != leg.parsedUrl->origin()) leg.withCredentials = false;
    leg.url = target;
    transfer->incoming = HttpResponse{};
    transfer->redirectKnown = false;
    transfer->redirect.reset();
    transfer->bodyBytes = 0;
    transfer->errorText[0] = '\0';
    transfer->lastDownloaded = transfer->lastUploaded = 0;
    startLeg(std::move(transfer), std::move(answer));
  }

  // Hands the outcome on and lets go of the sink, so that nothing a handler captured
  // (the task itself, say) is kept alive by a task handle that outlives the transfer.
  // The transfer stops counting as work in flight only once its outcome is queued.
  static void complete(Transfer& transfer, std::optional<HttpResponse> response,
                       std::optional<HXError> error) {
    HttpTransferSink sink = std::move(transfer.sink);
    transfer.sink = {};
    if (sink.onComplete) sink.onComplete(std::move(response), std::move(error));
    transfer.inFlight.release();
  }

  bool configure(Transfer& transfer, std::string& failure);
};

void Transfer::cancel() {
  if (!cancelled.exchange(true)) engine->wake();
}

namespace {
void appendHeader(curl_slist*& list, const std::string& name, const std::string& value) {
  // "Name;" is libcurl's way of sending a field with an empty value.
  std::string line = value.empty() ? name + ";" : name + ": " + value;
  list = curl_slist_append(list, line.c_str());
}
}  // namespace

bool CurlTransport::Engine::configure(Transfer& transfer, std::string& failure) {
  const HttpRequest& request = transfer.request;
  const HttpSessionConfig& config = transfer.config;
  const Leg& leg = transfer.leg;
  CURL* easy = transfer.easy = curl_easy_init();
  if (!easy) {
    failure = "cannot create a transfer";
    return false;
  }
  curl_easy_setopt(easy, CURLOPT_URL, leg.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // A "." or ".." segment goes out as written: what a path names is the server's to decide.
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // followed leg by leg in follow()
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_SHARE, cookies);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing read from disk
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBodyBytes);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
  if (!config.userAgent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, config.userAgent.c_str());
  // The connection must be made within one idle interval; the rest of the time-outs are
  // watched by the transfer thread.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(transfer.idleTimeout().count()));

  // Only the session's own proxy: an empty text keeps libcurl from reading *_proxy variables.
  if (config.proxy) {
    curl_easy_setopt(easy, CURLOPT_PROXY, config.proxy->host.c_str());
    if (config.proxy->port) curl_easy_setopt(easy, CURLOPT_PROXYPORT, static_cast<long>(*config.proxy->port));
  } else {
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
  }

  bool hasBody = leg.withBody && !std::holds_alternative<std::monostate>(request.body);
  for (const auto& [name, value] : request.headers.all()) {
    if (!leg.withCredentials && transfer.isCredential(name)) continue;
    // A body dropped on a redirect takes its type along.
    if (!hasBody && !leg.withBody && lowerAscii(name) == "content-type") continue;
    appendHeader(transfer.headerList, name, value);
  }

  const std::string& method = leg.method;
  if (!hasBody) {
    if (method == "POST") {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
      curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, "");
    }
  } else if (const auto* bytes = std::get_if<Bytes>(&request.body)) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes->size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, reinterpret_cast<const char*>(bytes->data()));
    transfer.headerList = curl_slist_append(transfer.headerList, "Expect:");
  } else if (const auto* path = std::get_if<std::filesystem::path>(&request.body)) {
    transfer.uploadFile = std::fopen(path->c_str(), "rb");
    std::error_code ec;
    auto size = std::filesystem::file_size(*path, ec);
    if (!transfer.uploadFile || ec) {
      failure = "cannot read " + path->string() + ": " + std::strerror(errno);
      return false;
    }
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, onUploadBytes);
    curl_easy_setopt(easy, CURLOPT_READDATA, &transfer);
    transfer.headerList = curl_slist_append(transfer.headerList, "Expect:");
  }
  // libcurl would label a body as a form; a body goes out with the type its caller gave or none.
  if ((hasBody || method == "POST") && !request.headers.contains("Content-Type")) {
    transfer.headerList = curl_slist_append(transfer.headerList, "Content-Type:");
  }
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method != "POST" && (method != "GET" || hasBody)) {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);
  return true;
}

std::shared_ptr<CurlTransport> CurlTransport::shared() {
  // Made once and never destroyed: the transfer thread serves the process to its end.
  static std::shared_ptr<CurlTransport> transport = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return std::shared_ptr<CurlTransport>(new CurlTransport(new Engine()));
  }();
  return transport;
}

std::shared_ptr<HttpTask> CurlTransport::start(HttpRequest request, const HttpSessionConfig& config,
                                               HttpTransferSink sink) {
  auto transfer = std::make_shared<Transfer>();
  transfer->engine = engine_;
  transfer->request = std::move(request);
  transfer->config = config;
  transfer->sink = std::move(sink);
  engine_->enqueue(transfer);
  return transfer;
}

void setLoopbackOnly(bool loopbackOnly) { loopbackOnlyFlag = loopbackOnly; }

}  // namespace corvella::platform
