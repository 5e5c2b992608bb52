#include "platform/net/curl_transport.h"

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/foundation/text.h"
#include "platform/net/url_text.h"

namespace corvella::platform {
namespace {

std::atomic<bool> loopbackOnlyFlag{false};
bool loopbackOnly() { return loopbackOnlyFlag.load(); }

// Whether the transfer would look up or contact a host outside the machine: a URL with a
// host that is not the loopback interface, not sent through a proxy on loopback. Texts
// that are no http(s) URL with a host are left to libcurl, which refuses them without a
// lookup.
bool leavesTheMachine(const HttpRequest& request, const HttpSessionConfig& config) {
  auto parts = UrlParts::parse(request.url);
  if (!parts || parts->host.empty() || isLoopbackHost(parts->host)) return false;
  if (parts->scheme != "http" && parts->scheme != "https") return false;
  return !(config.proxy && isLoopbackHost(config.proxy->host));
}

// The platform's code for a redirect loop; error.h keeps only the codes the SDK acts on.
constexpr std::int64_t kTooManyRedirects = -1007;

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

struct Transfer final : HttpTask {
  CurlTransport::Engine* engine = nullptr;
  HttpRequest request;
  HttpSessionConfig config;
  HttpTransferSink sink;
  std::atomic<bool> cancelled{false};

  // Owned by the transfer thread from here on.
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::FILE* uploadFile = nullptr;
  HttpResponse incoming;  // headers of the answer being read
  char errorText[CURL_ERROR_SIZE] = {};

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

  std::optional<HttpResponse> answerSeen() {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status <= 0) return std::nullopt;
    HttpResponse response = incoming;
    response.statusCode = static_cast<int>(status);
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    response.url = effective ? effective : request.url;
    return response;
  }
};

std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    transfer->incoming = HttpResponse{};  // a new answer (after a redirect or a 100 Continue)
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    transfer->incoming.headers.add(line.substr(0, colon), value);
  }
  return size * count;
}

std::size_t onBodyBytes(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->cancelled) return 0;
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

}  // namespace

struct CurlTransport::Engine {
  std::mutex mutex;
  std::vector<std::shared_ptr<Transfer>> queued;  // waiting for the transfer thread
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
      std::lock_guard lock(mutex);
      queued.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi);
  }

  void wake() { curl_multi_wakeup(multi); }

  [[noreturn]] void loop() {
    for (;;) {
      std::vector<std::shared_ptr<Transfer>> arrivals;
      {
        std::lock_guard lock(mutex);
        arrivals.swap(queued);
      }
      for (auto& transfer : arrivals) begin(std::move(transfer));
      std::vector<CURL*> cancelled;
      for (auto& [easy, transfer] : running) {
        if (transfer->cancelled) cancelled.push_back(easy);
      }
      for (CURL* easy : cancelled) finish(easy, CURLE_ABORTED_BY_CALLBACK);

      int active = 0;
      curl_multi_perform(multi, &active);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
      }
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }

  void begin(std::shared_ptr<Transfer> transfer) {
    if (transfer->cancelled) {
      complete(*transfer, std::nullopt, urlError(HXURLError::Cancelled, transfer->request.url, "cancelled"));
      return;
    }
    if (loopbackOnly() && leavesTheMachine(transfer->request, transfer->config)) {
      complete(
          *transfer, std::nullopt,
          urlError(HXURLError::CannotFindHost, transfer->request.url, "only loopback hosts are reachable"));
      return;
    }
    std::string failure;
    if (!configure(*transfer, failure)) {
      transfer->release();
      complete(*transfer, std::nullopt, urlError(HXURLError::Unknown, transfer->request.url, failure));
      return;
    }
    curl_multi_add_handle(multi, transfer->easy);
    running.emplace(transfer->easy, std::move(transfer));
  }

  void finish(CURL* easy, CURLcode result) {
    auto it = running.find(easy);
    if (it == running.end()) return;
    std::shared_ptr<Transfer> transfer = std::move(it->second);
    running.erase(it);
    curl_multi_remove_handle(multi, easy);
    std::optional<HXError> error;
    if (result != CURLE_OK || transfer->cancelled) {
      std::string text = transfer->errorText[0] ? transfer->errorText : curl_easy_strerror(result);
      error = urlError(urlErrorCode(result, transfer->cancelled), transfer->request.url, text);
    }
    std::optional<HttpResponse> response = transfer->answerSeen();
    transfer->release();
    complete(*transfer, std::move(response), std::move(error));
  }

  // Hands the outcome on and lets go of the sink, so that nothing a handler captured
  // (the task itself, say) is kept alive by a task handle that outlives the transfer.
  static void complete(Transfer& transfer, std::optional<HttpResponse> response,
                       std::optional<HXError> error) {
    HttpTransferSink sink = std::move(transfer.sink);
    transfer.sink = {};
    if (sink.onComplete) sink.onComplete(std::move(response), std::move(error));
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
  CURL* easy = transfer.easy = curl_easy_init();
  if (!easy) {
    failure = "cannot create a transfer";
    return false;
  }
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_SHARE, cookies);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing read from disk
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBodyBytes);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  if (!config.userAgent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, config.userAgent.c_str());

  // An idle interval, as the platform's request time-out is: the connection must be made
  // within it, and the transfer fails once less than one byte moved during a whole interval.
  auto timeout = request.timeout.value_or(config.defaultTimeout);
  auto idleSeconds = std::max<long>(1, static_cast<long>((timeout.count() + 999) / 1000));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, idleSeconds);

  // Only the session's own proxy: an empty text keeps libcurl from reading *_proxy variables.
  if (config.proxy) {
    curl_easy_setopt(easy, CURLOPT_PROXY, config.proxy->host.c_str());
    if (config.proxy->port) curl_easy_setopt(easy, CURLOPT_PROXYPORT, static_cast<long>(*config.proxy->port));
  } else {
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
  }

  for (const auto& [name, value] : request.headers.all()) appendHeader(transfer.headerList, name, value);

  const std::string& method = request.method;
  if (const auto* bytes = std::get_if<Bytes>(&request.body)) {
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
  } else if (method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, "");
  }
  bool hasBody = !std::holds_alternative<std::monostate>(request.body);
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
