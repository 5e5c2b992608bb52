/*
 * Serves scripted HTTP answers from a thread of its own and keeps a copy of each request it
 * handles. handle() records the request, picks the script for its method and path or else the
 * fallback, runs it, waits out any delay and then any gate, and passes the result to respond(),
 * which fills in the response or ends the connection early. Routes, records and the stopping flag
 * share one mutex and condition variable, so tests can wait for requests and the destructor can
 * cut short delays and drips. A route must be registered before its request arrives.
 */
#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <cstdlib>
#include <stdexcept>

namespace corvella::testing {
namespace {

// Equal sizes are checked first, so that strncasecmp stays within both views and "Content" does
// not match "Content-Type".
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// Shuts down the server side of the connection between these two ports, so the client
// sees the connection end with no answer at all. The server's own sockets are found by
// their addresses, as cpp-httplib does not hand them to handlers.
void dropConnection(int localPort, int remotePort) {
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return;
  while (dirent* entry = ::readdir(fds)) {
    int fd = std::atoi(entry->d_name);
    // 0 to 2 are the standard streams; atoi also turns the entries "." and ".." into 0, so they
    // are skipped here too.
    if (fd <= 2) continue;
    sockaddr_storage local{}, remote{};
    socklen_t localSize = sizeof local, remoteSize = sizeof remote;
    // Files, pipes and listening sockets fail one of these two calls and are passed over.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0) continue;
    // The client's socket may be open in this same process with the two ports the other way round;
    // comparing them in this order picks the server's side.
    if (portOf(local) == localPort && portOf(remote) == remotePort) {
      linger hard{1, 0};  // reset rather than a clean close
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      ::shutdown(fd, SHUT_RDWR);
    }
  }
  ::closedir(fds);
}

}  // namespace

void LoopbackGate::open() {
  std::lock_guard lock(mutex_);
  open_ = true;
  changed_.notify_all();
}

bool LoopbackGate::isOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

// Only open() notifies this condition variable, so the wait runs in steps of 50 ms to notice when
// stop turns true. stop is called with the gate's lock held and must not call back into the gate.
void LoopbackGate::waitOpen(const std::function<bool()>& stop) {
  std::unique_lock lock(mutex_);
  while (!open_ && !stop()) changed_.wait_for(lock, std::chrono::milliseconds(50));
}

LoopbackAnswer LoopbackAnswer::ok(std::string body, std::string contentType) {
  LoopbackAnswer answer;
  answer.body = std::move(body);
  answer.contentType = std::move(contentType);
  return answer;
}

LoopbackAnswer LoopbackAnswer::withStatus(int code, std::string body) {
  LoopbackAnswer answer;
  answer.status = code;
  answer.body = std::move(body);
  return answer;
}

LoopbackAnswer LoopbackAnswer::redirect(std::string location, int code, std::string body) {
  LoopbackAnswer answer = withStatus(code, std::move(body));
  answer.headers.emplace_back("Location", std::move(location));
  return answer;
}

LoopbackAnswer& LoopbackAnswer::header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return std::nullopt;
}

std::size_t RecordedRequest::headerCount(std::string_view name) const {
  std::size_t count = 0;
  for (const auto& field : headers) count += sameName(field.first, name) ? 1 : 0;
  return count;
}

LoopbackServer::LoopbackServer(int port) : server_(std::make_unique<httplib::Server>()) {
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    handle(&request, &response);
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Patch(".*", handler);
  server_->Delete(".*", handler);
  server_->Options(".*", handler);
  // One request per connection: no connection outlives its answer, so stopping the
  // server never waits for idle keep-alive connections.
  server_->set_keep_alive_max_count(1);
  // A failed bind leaves port_ at 0 or negative, and both reach the throw below. It comes before
  // the thread starts, as the destructor does not run for a constructor that throws.
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else if (server_->bind_to_port("127.0.0.1", port)) {
    port_ = port;
  }
  if (port_ <= 0) throw std::runtime_error("loopback server: cannot listen on 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // The socket already accepts connections; wait until the accept loop runs, so that
  // stop() in the destructor reaches it.
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!server_->is_running() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() {
  {
    // The flag is set before stop(): it releases handlers waiting in a delay, drip or gate, which
    // the join would otherwise have to wait for.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string LoopbackServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::string LoopbackServer::url(std::string_view pathAndQuery) const {
  // baseUrl() ends in a slash, so one leading slash is dropped: "/a" and "a" give the same URL.
  if (pathAndQuery.starts_with('/')) pathAndQuery.remove_prefix(1);
  return baseUrl() + std::string(pathAndQuery);
}

void LoopbackServer::answer(const std::string& method, const std::string& path, LoopbackAnswer fixed) {
  answer(method, path, Script([fixed](const RecordedRequest&) { return fixed; }));
}

void LoopbackServer::answerInTurn(const std::string& method, const std::string& path,
                                  std::vector<LoopbackAnswer> answers) {
  if (answers.empty()) throw std::invalid_argument("answerInTurn needs at least one answer");
  // Shared through a pointer because handle() copies the script for each request; a counter held
  // by value would start again at the first answer every time.
  auto state = std::make_shared<std::pair<std::mutex, std::size_t>>();
  answer(method, path, Script([state, answers = std::move(answers)](const RecordedRequest&) {
           std::lock_guard lock(state->first);
           // With two answers the index runs 0, 1, 1 and so on: the counter keeps rising while the
           // index stays at the last answer.
           std::size_t index = std::min(state->second++, answers.size() - 1);
           return answers[index];
         }));
}

void LoopbackServer::answer(const std::string& method, const std::string& path, Script script) {
  std::lock_guard lock(mutex_);
  routes_[{method, path}] = std::move(script);
}

void LoopbackServer::answerUnrouted(Script script) {
  std::lock_guard lock(mutex_);
  unrouted_ = std::move(script);
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> LoopbackServer::requestsTo(std::string_view path) const {
  std::vector<RecordedRequest> found;
  for (auto& request : requests()) {
    if (request.path == path) found.push_back(std::move(request));
  }
  return found;
}

std::size_t LoopbackServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

bool LoopbackServer::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void LoopbackServer::handle(const void* rawRequest, void* rawResponse) {
  const auto& request = *static_cast<const httplib::Request*>(rawRequest);
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.path = request.path;
  recorded.target = request.target;
  recorded.body = request.body;
  for (const auto& [name, value] : request.headers) {
    // cpp-httplib adds entries under these names itself; they are not header lines sent by the
    // client.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
      continue;
    recorded.headers.emplace_back(name, value);
  }
  // The script is copied out and run without the lock, so it may call the server's own methods,
  // and other requests can be recorded meanwhile.
  Script script;
  {
    std::lock_guard lock(mutex_);
    auto route = routes_.find({request.method, request.path});
    if (route != routes_.end())
      script = route->second;
    else
      script = unrouted_;
    // Recorded before the answer is computed, so waitForRequests() can return while this request
    // is still held by a delay or gate.
    requests_.push_back(recorded);
    changed_.notify_all();
  }
  LoopbackAnswer answer = script ? script(recorded) : LoopbackAnswer::withStatus(404);
  if (answer.delay.count() > 0) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, answer.delay, [&] { return stopping_; });
  }
  if (answer.gate) answer.gate->waitOpen([this] { return stopping(); });
  respond(answer, rawRequest, rawResponse);
}

void LoopbackServer::respond(const LoopbackAnswer& answer, const void* rawRequest, void* rawResponse) {
  const auto& request = *static_cast<const httplib::Request*>(rawRequest);
  auto& response = *static_cast<httplib::Response*>(rawResponse);
  if (answer.dropConnection) {
    dropConnection(request.local_port, request.remote_port);
    return;
  }
  response.status = answer.status;
  for (const auto& [name, value] : answer.headers) response.headers.emplace(name, value);
  if (answer.truncateAfter) {
    // Shared ownership, since the provider runs after respond() has returned and its answer is
    // gone.
    auto body = std::make_shared<std::string>(answer.body);
    std::size_t sent = std::min(*answer.truncateAfter, body->size());
    // For a body of 10 bytes and truncateAfter 4, a length of 10 is announced and 4 bytes are
    // sent.
    response.set_content_provider(body->size(), answer.contentType,
                                  [body, sent](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    if (sent > 0) sink.write(body->data(), sent);
                                    return false;  // ends the connection mid-body
                                  });
    return;
  }
  if (answer.dripInterval.count() > 0) {
    auto body = std::make_shared<std::string>(answer.body);
    response.set_content_provider(body->size(), answer.contentType,
                                  [this, body, interval = answer.dripInterval](
                                      std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    sink.write(body->data() + offset, 1);
                                    std::unique_lock lock(mutex_);
                                    // The wait gives false after a full interval, so the provider
                                    // returns true and is called again at the next offset; once
                                    // the server is stopping it returns false, which ends the
                                    // transfer.
                                    return !changed_.wait_for(lock, interval, [&] { return stopping_; });
                                  });
    return;
  }
  if (!answer.body.empty()) response.set_content(answer.body, answer.contentType);
}

}  // namespace corvella::testing
