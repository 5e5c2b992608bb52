// The platform's HTTP client against a loopback server: what goes out on the wire, what
// comes back, and how transport failures are reported.
#include "platform/net/http_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>

#include "platform/dispatch/dispatch_queue.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
using corvella::testing::LoopbackAnswer;
using corvella::testing::LoopbackGate;
using corvella::testing::LoopbackServer;
using corvella::testing::TempDir;
using corvella::testing::TestPlatform;

namespace {

constexpr auto kLimit = std::chrono::seconds(20);

struct DataResult {
  std::optional<Bytes> body;
  std::optional<HttpResponse> response;
  std::optional<HXError> error;
  bool onCallbackQueue = false;
  std::string text() const { return body ? std::string(body->begin(), body->end()) : std::string(); }
};

class HttpSessionTest : public ::testing::Test {
 protected:
  HttpSessionConfig config(std::string label = "test.session") {
    HttpSessionConfig c;
    c.label = std::move(label);
    return c;
  }

  // Runs a data task and waits for its completion.
  DataResult fetch(HttpSession& session, HttpRequest request, std::shared_ptr<HttpTask>* task = nullptr) {
    auto done = std::make_shared<std::promise<DataResult>>();
    auto future = done->get_future();
    auto started =
        session.dataTask(std::move(request), [done, &session](auto body, auto response, auto error) {
          done->set_value(
              {std::move(body), std::move(response), std::move(error), session.callbackQueue().isCurrent()});
        });
    if (task) *task = started;
    EXPECT_EQ(future.wait_for(kLimit), std::future_status::ready);
    return future.get();
  }

  HttpRequest get(const std::string& url) {
    HttpRequest request;
    request.url = url;
    return request;
  }

  TestPlatform platform;
  LoopbackServer server;
};

TEST_F(HttpSessionTest, SendsHeadersAsGivenAndDeliversTheAnswerOnTheCallbackQueue) {
  server.answer("GET", "/data",
                LoopbackAnswer::ok("{\"a\":1}").header("Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"));
  HttpSession session(config());
  HttpRequest request = get(server.url("/data?x=1"));
  request.headers.add("X-Token", "one");
  request.headers.add("x-token", "two");  // appended, not replaced
  request.headers.add("If-Modified-Since", "yesterday, as stored");

  DataResult result = fetch(session, request);

  ASSERT_FALSE(result.error) << result.error->description();
  EXPECT_TRUE(result.onCallbackQueue);
  EXPECT_EQ(result.response->statusCode, 200);
  EXPECT_EQ(result.text(), "{\"a\":1}");
  EXPECT_EQ(result.response->headers.get("last-modified"), "Sun, 06 Nov 1994 08:49:37 GMT");
  auto seen = server.requestsTo("/data").at(0);
  EXPECT_EQ(seen.target, "/data?x=1");
  EXPECT_EQ(seen.header("X-Token"), "one, two");
  EXPECT_EQ(seen.headerCount("X-Token"), 1u);
  EXPECT_EQ(seen.header("If-Modified-Since"), "yesterday, as stored");
  EXPECT_TRUE(seen.header("User-Agent").value_or("").starts_with("Corvella/"));
}

TEST_F(HttpSessionTest, ErrorStatusesAndNotModifiedArriveWithTheirBodyAndNoError) {
  HttpSession session(config());
  for (int status : {304, 404, 500}) {
    server.answer("GET", "/s", LoopbackAnswer::withStatus(status, status == 304 ? "" : "why"));
    DataResult result = fetch(session, get(server.url("/s")));
    EXPECT_FALSE(result.error) << status;
    ASSERT_TRUE(result.response) << status;
    EXPECT_EQ(result.response->statusCode, status);
    EXPECT_EQ(result.text(), status == 304 ? "" : "why");
  }
}

TEST_F(HttpSessionTest, FollowsRedirectsReportsTheFinalUrlAndNeverHandsOnTheRedirectBody) {
  server.answer("GET", "/old", LoopbackAnswer::redirect(server.url("/new"), 302, "redirect page"));
  server.answer("GET", "/new", LoopbackAnswer::ok("content"));
  HttpSession session(config());

  DataResult result = fetch(session, get(server.url("/old")));

  ASSERT_FALSE(result.error);
  EXPECT_EQ(result.response->statusCode, 200);
  EXPECT_EQ(result.response->url, server.url("/new"));
  EXPECT_EQ(result.text(), "content");
}

TEST_F(HttpSessionTest, TransportFailuresBecomeUrlErrors) {
  int closedPort = 0;
  {
    LoopbackServer gone;
    closedPort = gone.port();
  }
  auto gate = std::make_shared<LoopbackGate>();
  LoopbackAnswer held = LoopbackAnswer::ok("late");
  held.gate = gate;
  LoopbackAnswer dropped;
  dropped.dropConnection = true;
  LoopbackAnswer truncated = LoopbackAnswer::ok(std::string(1000, 'x'));
  truncated.truncateAfter = 10;
  server.answer("GET", "/held", held);
  server.answer("GET", "/dropped", dropped);
  server.answer("GET", "/truncated", truncated);
  HttpSession session(config());

  struct Case {
    std::string url;
    std::optional<std::chrono::milliseconds> timeout;
    std::int64_t code;
    bool answered;
  } cases[] = {
      {server.url("/dropped"), std::nullopt, HXURLError::NetworkConnectionLost, false},
      {server.url("/truncated"), std::nullopt, HXURLError::NetworkConnectionLost, true},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", std::nullopt, HXURLError::CannotConnectToHost,
       false},
      {server.url("/held"), std::chrono::milliseconds(1000), HXURLError::TimedOut, false},
      {"notascheme://x", std::nullopt, HXURLError::UnsupportedURL, false},
  };
  for (const auto& c : cases) {
    HttpRequest request = get(c.url);
    request.timeout = c.timeout;
    DataResult result = fetch(session, request);
    ASSERT_TRUE(result.error) << c.url;
    EXPECT_EQ(result.error->domain, HXURLErrorDomain) << c.url;
    EXPECT_EQ(result.error->code, c.code) << c.url << ": " << result.error->description();
    EXPECT_EQ(result.error->stringInfo(HXErrorFailingURLKey), c.url);
    EXPECT_EQ(result.response.has_value(), c.answered) << c.url;
  }
  gate->open();
}

TEST_F(HttpSessionTest, CancellingEndsATransferWithCancelled) {
  auto gate = std::make_shared<LoopbackGate>();
  LoopbackAnswer held = LoopbackAnswer::ok("late");
  held.gate = gate;
  server.answer("GET", "/held", held);
  HttpSession session(config());
  auto done = std::make_shared<std::promise<std::optional<HXError>>>();
  auto task =
      session.dataTask(get(server.url("/held")), [done](auto, auto, auto error) { done->set_value(error); });
  ASSERT_TRUE(server.waitForRequests(1));

  task->cancel();

  auto future = done->get_future();
  ASSERT_EQ(future.wait_for(kLimit), std::future_status::ready);
  auto error = future.get();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, HXURLError::Cancelled);
  gate->open();
}

// A test that settles must not end while a transfer is still to deliver its outcome.
TEST_F(HttpSessionTest, SettlingWaitsForTransfersInFlight) {
  auto gate = std::make_shared<LoopbackGate>();
  LoopbackAnswer held = LoopbackAnswer::ok("late");
  held.gate = gate;
  server.answer("GET", "/held", held);
  HttpSession session(config());
  std::atomic<bool> delivered{false};
  session.dataTask(get(server.url("/held")), [&](auto, auto, auto) { delivered = true; });
  ASSERT_TRUE(server.waitForRequests(1));

  EXPECT_FALSE(platform.settle(std::chrono::milliseconds(100))) << "the transfer is work in flight";
  gate->open();
  ASSERT_TRUE(platform.settle());
  EXPECT_TRUE(delivered);
}

TEST_F(HttpSessionTest, DownloadsLandInTheGivenFolderAndTheTemporaryFileGoesAfterTheHandler) {
  server.answer("GET", "/file", LoopbackAnswer::ok("file content"));
  TempDir folder;
  HttpSession session(config());
  std::promise<std::pair<std::filesystem::path, std::string>> done;
  session.downloadTask(
      get(server.url("/file")), folder.path(), [&](auto location, auto response, auto error) {
        ASSERT_FALSE(error);
        ASSERT_TRUE(location);
        EXPECT_EQ(response->statusCode, 200);
        std::ifstream in(*location);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        done.set_value({*location, content});
      });
  auto future = done.get_future();
  ASSERT_EQ(future.wait_for(kLimit), std::future_status::ready);
  auto [location, content] = future.get();
  EXPECT_EQ(location.parent_path(), folder.path());
  EXPECT_EQ(content, "file content");
  ASSERT_TRUE(platform.settle());
  EXPECT_FALSE(std::filesystem::exists(location));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(HttpSessionTest, UploadsStreamTheFileWithoutWaitingForContinue) {
  server.answer("POST", "/upload", LoopbackAnswer::withStatus(201, "stored"));
  TempDir folder;
  std::string payload(200000, 'p');
  auto file = folder.write("package.json", payload);
  HttpSession session(config());
  HttpRequest request = get(server.url("/upload"));
  request.method = "POST";
  request.body = file;

  DataResult result = fetch(session, request);

  ASSERT_FALSE(result.error);
  EXPECT_EQ(result.response->statusCode, 201);
  auto seen = server.requestsTo("/upload").at(0);
  EXPECT_EQ(seen.body, payload);
  EXPECT_FALSE(seen.header("Expect").has_value());
}

TEST_F(HttpSessionTest, SendsEveryRequestThroughTheSessionsProxyAndKeepsCookies) {
  // The loopback server stands in for the proxy: a proxied request arrives with the whole
  // URL as its target.
  server.answerUnrouted([](const auto& request) {
    return LoopbackAnswer::ok(request.target).header("Set-Cookie", "session=abc; Path=/");
  });
  HttpSessionConfig proxied = config();
  proxied.proxy = ProxySettings{"127.0.0.1", server.port()};
  HttpSession session(proxied);

  DataResult first = fetch(session, get("http://backend.invalid/first"));
  DataResult second = fetch(session, get("http://backend.invalid/second"));

  ASSERT_FALSE(first.error) << first.error->description();
  EXPECT_EQ(first.text(), "http://backend.invalid/first");
  EXPECT_EQ(server.requests().at(1).header("Cookie"), "session=abc");
}

TEST_F(HttpSessionTest, FetchSyncReturnsTheBodyWhateverTheStatus) {
  server.answer("GET", "/list", LoopbackAnswer::withStatus(500, "{\"backendUrls\":[]}"));

  HttpFetchResult result = fetchSync(server.url("/list"), std::chrono::seconds(10));

  EXPECT_FALSE(result.error);
  ASSERT_TRUE(result.body);
  EXPECT_EQ(std::string(result.body->begin(), result.body->end()), "{\"backendUrls\":[]}");
  EXPECT_EQ(result.response->statusCode, 500);
}

}  // namespace
