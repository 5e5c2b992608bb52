#pragma once
// A URL session: data, download and upload tasks whose completions arrive, in order, on
// the session's own serial callback queue; and the plain synchronous fetch.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/http.h"

namespace corvella::platform {

class DispatchQueue;

class HttpSession {
 public:
  // Body (the answer's, also for error statuses; none without an answer; empty when it
  // went past the session's size limit), answer, error.
  using DataHandler =
      std::function<void(std::optional<Bytes>, std::optional<HttpResponse>, std::optional<HXError>)>;
  // The downloaded temporary file (none on a transport error), answer, error. The file is
  // deleted once the handler returns: the handler moves it into place if it wants it.
  using DownloadHandler = std::function<void(std::optional<std::filesystem::path>,
                                             std::optional<HttpResponse>, std::optional<HXError>)>;

  // A session on `transport` (the process's libcurl transport when none is given).
  explicit HttpSession(HttpSessionConfig config, std::shared_ptr<HttpTransport> transport = nullptr);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // The process's plain session: no proxy, the default time-out.
  static HttpSession& shared();

  std::shared_ptr<HttpTask> dataTask(HttpRequest request, DataHandler handler);
  // The answer's body goes to a new temporary file in `temporaryFolder`; give the target's
  // own folder, so that moving the file into place is an atomic rename.
  std::shared_ptr<HttpTask> downloadTask(HttpRequest request, const std::filesystem::path& temporaryFolder,
                                         DownloadHandler handler);
  // Sends the request's body (usually a file, streamed) and reads the answer into memory.
  std::shared_ptr<HttpTask> uploadTask(HttpRequest request, DataHandler handler);

  // The serial queue every completion of this session runs on.
  DispatchQueue& callbackQueue();
  const HttpSessionConfig& config() const { return config_; }

 private:
  HttpSessionConfig config_;
  std::shared_ptr<HttpTransport> transport_;
  std::shared_ptr<DispatchQueue> callbackQueue_;
};

struct HttpFetchResult {
  std::optional<Bytes> body;  // whatever the status; none only without an answer
  std::optional<HttpResponse> response;
  std::optional<HXError> error;  // transport failures only
};

// The plain synchronous fetch: a GET with no extra headers and no proxy that blocks the
// calling thread until the answer is complete or `timeout` passed without any byte moving
// (an idle time-out, as HttpRequest::timeout). No status is treated as a failure. It uses
// no callback queue, so it cannot deadlock on one.
HttpFetchResult fetchSync(const std::string& url,
                          std::chrono::milliseconds timeout = HttpRequest::kDefaultTimeout,
                          std::shared_ptr<HttpTransport> transport = nullptr);

}  // namespace corvella::platform
