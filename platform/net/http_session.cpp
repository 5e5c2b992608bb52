/*
 * Turns HTTP requests into transport transfers and delivers their outcome. Each transfer gets a
 * sink whose onBody gathers the body, in memory or in a temporary file, and whose onComplete
 * passes the result on. For session tasks that means a block on the serial callback queue, where
 * the handler runs; fetchSync instead wakes its waiting caller. The sinks hold their state and the
 * queue by shared pointer and never refer to the session object.
 */
#include "platform/net/http_session.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "corvella_build_config.h"
#include "platform/dispatch/dispatch.h"
#include "platform/foundation/mutex.h"
#include "platform/net/curl_transport.h"
#include "platform/storage/file_system.h"

namespace corvella::platform {
namespace {

std::string defaultUserAgent() { return "Corvella/" CORVELLA_BUILD_VERSION_STRING " (Linux)"; }

std::atomic<unsigned> sessionCount{0};

// The temporary file of one download, written on the transfer thread.
struct DownloadFile {
  std::filesystem::path path;
  int fd = -1;
  bool writeFailed = false;

  // Loops because ::write may take only part of the data: if 6 of 10 bytes are written, the next
  // round offers the last 4. An interrupted call is retried; any other error ends the loop and is
  // remembered in writeFailed for onComplete.
  bool write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      ssize_t written = ::write(fd, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        writeFailed = true;
        return false;
      }
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
  }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // Runs when the last sink or queue block lets go of the file. If the handler has renamed it,
  // nothing is left at the path, and the error_code overload keeps remove from throwing in a
  // destructor.
  ~DownloadFile() {
    close();
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove(path, ignored);
  }
};

// A task that failed before it reached the transport; cancelling it changes nothing.
struct FinishedTask final : HttpTask {
  void cancel() override {}
};

}  // namespace

HttpSession::HttpSession(HttpSessionConfig config, std::shared_ptr<HttpTransport> transport)
    : config_(std::move(config)), transport_(transport ? std::move(transport) : CurlTransport::shared()) {
  if (config_.userAgent.empty()) config_.userAgent = defaultUserAgent();
  // The counter moves only for sessions without a label, so the first of them becomes
  // "HttpSession.1". Being atomic, it gives different numbers to sessions made on different
  // threads at once.
  if (config_.label.empty()) config_.label = "HttpSession." + std::to_string(++sessionCount);
  callbackQueue_ = DispatchQueue::makeSerial(config_.label);
}

HttpSession::~HttpSession() = default;

HttpSession& HttpSession::shared() {
  // Initialised once, even when several threads make the first call together. The object is never
  // deleted, so it stays usable while other statics are destroyed at exit.
  static HttpSession* session = [] {
    HttpSessionConfig config;
    config.label = "HttpSession.shared";
    return new HttpSession(std::move(config));
  }();
  return *session;
}

DispatchQueue& HttpSession::callbackQueue() { return *callbackQueue_; }

std::shared_ptr<HttpTask> HttpSession::dataTask(HttpRequest request, DataHandler handler) {
  auto body = std::make_shared<Bytes>();
  // The completion captures this copy instead of `this`, so it needs no live session to reach the
  // queue.
  auto queue = callbackQueue_;
  HttpTransferSink sink;
  sink.onBody = [body](std::span<const std::uint8_t> bytes) {
    body->insert(body->end(), bytes.begin(), bytes.end());
    return true;
  };
  sink.onComplete = [body, queue, handler = std::move(handler)](std::optional<HttpResponse> response,
                                                                std::optional<HXError> error) mutable {
    // A body cut off at the size limit is no content: none of it is handed on.
    if (error && error->domain == HXURLErrorDomain && error->code == HXURLError::DataLengthExceedsMaximum)
      Bytes().swap(*body);
    // The body travels as a pointer, so changing threads copies no bytes; its contents are moved
    // out only when the block runs.
    queue->async([body, handler = std::move(handler), response = std::move(response),
                  error = std::move(error)]() mutable {
      std::optional<Bytes> data;
      if (response) data = std::move(*body);
      if (handler) handler(std::move(data), std::move(response), std::move(error));
    });
  };
  return transport_->start(std::move(request), config_, std::move(sink));
}

std::shared_ptr<HttpTask> HttpSession::uploadTask(HttpRequest request, DataHandler handler) {
  return dataTask(std::move(request), std::move(handler));
}

std::shared_ptr<HttpTask> HttpSession::downloadTask(HttpRequest request,
                                                    const std::filesystem::path& temporaryFolder,
                                                    DownloadHandler handler) {
  auto file = std::make_shared<DownloadFile>();
  // Locked while written: a folder's clean-up of interrupted writes leaves it alone.
  auto temporary = fsx::createTemporarySibling(temporaryFolder / "download");
  if (!temporary) {
    HXError error = urlError(HXURLError::CannotWriteToFile, request.url,
                             "cannot create a temporary file in " + temporaryFolder.string());
    // The failure takes the same route as a normal result, on the callback queue, so the handler
    // is not called from inside downloadTask. The caller still gets a non-null task that it can
    // cancel.
    callbackQueue_->async([handler = std::move(handler), error]() mutable {
      if (handler) handler(std::nullopt, std::nullopt, error);
    });
    return std::make_shared<FinishedTask>();
  }
  // From here on the DownloadFile owns both descriptor and path: it closes the one and deletes the
  // other.
  file->fd = temporary->fd;
  file->path = temporary->path;

  auto queue = callbackQueue_;
  HttpTransferSink sink;
  // A failed write returns false to the transport; onComplete then reports CannotWriteToFile in
  // place of whatever error the transport gives.
  sink.onBody = [file](std::span<const std::uint8_t> bytes) { return file->write(bytes); };
  // The URL is copied here because the request is moved away in the start call below.
  sink.onComplete = [file, queue, url = request.url, handler = std::move(handler)](
                        std::optional<HttpResponse> response, std::optional<HXError> error) mutable {
    // The file stays open, and locked, until the handler has moved it into place.
    if (file->writeFailed)
      error = urlError(HXURLError::CannotWriteToFile, url, "cannot write " + file->path.string());
    queue->async([file, handler = std::move(handler), response = std::move(response),
                  error = std::move(error)]() mutable {
      std::optional<std::filesystem::path> location;
      // Only the error is tested, not the response's status, so a handler that wants to keep only
      // successful answers must check the status itself.
      if (!error) location = file->path;
      if (handler) handler(location, std::move(response), std::move(error));
      // `file` goes with this block and takes the temporary file with it, unless the
      // handler moved it away.
    });
  };
  return transport_->start(std::move(request), config_, std::move(sink));
}

HttpFetchResult fetchSync(const std::string& url, std::chrono::milliseconds timeout,
                          std::shared_ptr<HttpTransport> transport) {
  if (!transport) transport = CurlTransport::shared();
  // Shared with the callbacks, so the mutex still exists when onComplete unlocks it, even if the
  // waiting thread has already woken and returned.
  struct State {
    Mutex mutex;  // finished, result
    std::condition_variable done;
    bool finished CORVELLA_GUARDED_BY(mutex) = false;
    Bytes body;
    HttpFetchResult result CORVELLA_GUARDED_BY(mutex);
  };
  auto state = std::make_shared<State>();
  HttpRequest request;
  request.url = url;
  request.timeout = timeout;
  HttpTransferSink sink;
  sink.onBody = [state](std::span<const std::uint8_t> bytes) {
    state->body.insert(state->body.end(), bytes.begin(), bytes.end());
    return true;
  };
  sink.onComplete = [state](std::optional<HttpResponse> response, std::optional<HXError> error) {
    MutexLock lock(state->mutex);
    if (response) state->result.body = std::move(state->body);
    state->result.response = std::move(response);
    state->result.error = std::move(error);
    state->finished = true;
    state->done.notify_all();
  };
  HttpSessionConfig config;
  // Filled in here because the default is otherwise set by the HttpSession constructor, which this
  // path does not use.
  config.userAgent = defaultUserAgent();
  transport->start(std::move(request), config, std::move(sink));
  UniqueLock lock(state->mutex);
  // The predicate covers a transfer that finished before the wait began, as well as spurious
  // wake-ups.
  state->done.wait(lock.native(), [&]() CORVELLA_REQUIRES(state->mutex) { return state->finished; });
  return std::move(state->result);
}

}  // namespace corvella::platform
