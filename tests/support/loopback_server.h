#pragma once
// An HTTP server on 127.0.0.1 for tests: it answers by method and path with scripted
// answers (status, headers, body, delay, a dropped connection, a truncated body) and
// records every request it receives with its headers.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace corvella::testing {

// Holds requests of a route until it is opened (or the server stops).
class LoopbackGate {
 public:
  void open();
  bool isOpen() const;
  // Blocks until open() or until `stop` returns true.
  void waitOpen(const std::function<bool()>& stop);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

struct LoopbackAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // e.g. {"Last-Modified", "..."}
  std::string body;
  std::string contentType = "application/json";
  std::chrono::milliseconds delay{0};         // before answering
  std::shared_ptr<LoopbackGate> gate;         // answer only once the gate is open
  bool dropConnection = false;                // close the connection without answering
  std::optional<std::size_t> truncateAfter;   // announce the whole body, send this many bytes, close
  std::chrono::milliseconds dripInterval{0};  // send the body one byte at a time, this far apart

  static LoopbackAnswer ok(std::string body, std::string contentType = "application/json");
  static LoopbackAnswer withStatus(int code, std::string body = {});
  static LoopbackAnswer redirect(std::string location, int code = 302, std::string body = {});
  LoopbackAnswer& header(std::string name, std::string value);
};

struct RecordedRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The value of a header field (names without regard to case), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
  // How many header lines of that name arrived.
  std::size_t headerCount(std::string_view name) const;
};

class LoopbackServer {
 public:
  using Script = std::function<LoopbackAnswer(const RecordedRequest&)>;

  // Listens on 127.0.0.1, on an ephemeral port unless one is given.
  explicit LoopbackServer(int port = 0);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>/"
  std::string baseUrl() const;
  // The absolute URL of a path ("/a/b?c" → "http://127.0.0.1:<port>/a/b?c").
  std::string url(std::string_view pathAndQuery) const;

  // Every request of `method` on `path` (query ignored) gets this answer.
  void answer(const std::string& method, const std::string& path, LoopbackAnswer answer);
  // Successive requests get successive answers; the last one repeats.
  void answerInTurn(const std::string& method, const std::string& path, std::vector<LoopbackAnswer> answers);
  // The answer is computed per request.
  void answer(const std::string& method, const std::string& path, Script script);
  // Requests without a route get this (default: 404 with an empty body).
  void answerUnrouted(Script script);

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requestsTo(std::string_view path) const;
  std::size_t requestCount() const;
  // Waits until at least `count` requests arrived; false after `limit` of real time.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

 private:
  void handle(const void* request, void* response);
  void respond(const LoopbackAnswer& answer, const void* request, void* response);
  bool stopping() const;

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::map<std::pair<std::string, std::string>, Script> routes_;
  Script unrouted_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace corvella::testing
