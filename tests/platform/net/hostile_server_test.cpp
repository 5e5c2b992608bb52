// The HTTP transport against hostile input on loopback: URLs and header values that would
// smuggle bytes onto the wire, redirects that lead credentials or the scheme astray, bodies
// that never end, and servers that drip. One expected outcome per row.
#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "platform/net/http_session.h"
#include "platform/storage/file_system.h"
#include "tests/support/gzip_bomb.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
using namespace std::chrono_literals;
using corvella::testing::LoopbackAnswer;
using corvella::testing::LoopbackServer;
using corvella::testing::RecordedRequest;
using corvella::testing::TempDir;
using corvella::testing::TestPlatform;

namespace {

constexpr auto kLimit = std::chrono::seconds(30);

struct Outcome {
  std::optional<Bytes> body;
  std::optional<HttpResponse> response;
  std::optional<HXError> error;
};

class HostileServerTest : public ::testing::Test {
 protected:
  Outcome fetch(HttpRequest request, HttpSessionConfig config = {}) {
    HttpSession session(std::move(config));
    std::promise<Outcome> done;
    session.dataTask(std::move(request), [&done](auto body, auto response, auto error) {
      done.set_value({std::move(body), std::move(response), std::move(error)});
    });
    auto future = done.get_future();
    EXPECT_EQ(future.wait_for(kLimit), std::future_status::ready);
    return future.get();
  }

  static HttpRequest get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers.add("Corvella-SDK-Version", "test");
    request.headers.add("Corvella-Session-Token", "session-secret");
    request.headers.add("Authorization", "Bearer bearer-secret");
    request.headers.add("X-Api-Secret", "marked-secret");
    request.credentialHeaders = {"x-api-secret"};
    return request;
  }

  static bool carriesCredentials(const RecordedRequest& seen) {
    return seen.header("Corvella-Session-Token") || seen.header("Authorization") ||
           seen.header("X-Api-Secret");
  }

  TestPlatform platform;
  LoopbackServer home, elsewhere;
};

TEST_F(HostileServerTest, EachRowHasItsOneOutcome) {
  home.answer("GET", "/ok", LoopbackAnswer::ok("fine"));
  home.answer("GET", "/away", LoopbackAnswer::redirect(elsewhere.url("/landing")));
  home.answer("GET", "/near", LoopbackAnswer::redirect("/ok"));
  home.answer("GET", "/ftp", LoopbackAnswer::redirect("ftp://127.0.0.1/file"));
  elsewhere.answer("GET", "/landing", LoopbackAnswer::ok("landed"));
  LoopbackAnswer bomb = LoopbackAnswer::ok(corvella::testing::gzippedZeros(1024), "application/octet-stream");
  bomb.header("Content-Encoding", "gzip");
  home.answer("GET", "/bomb", bomb);
  home.answer("GET", "/large", LoopbackAnswer::ok(std::string(5000, 'x'), "application/octet-stream"));
  LoopbackAnswer slowDrip = LoopbackAnswer::ok(std::string(30, 'x'), "application/octet-stream");
  slowDrip.dripInterval = 1s;
  home.answer("GET", "/drip-slow", slowDrip);
  LoopbackAnswer steadyDrip = LoopbackAnswer::ok(std::string(600, 'x'), "application/octet-stream");
  steadyDrip.dripInterval = 50ms;
  home.answer("GET", "/drip-steady", steadyDrip);
  home.answerUnrouted([](const RecordedRequest& r) { return LoopbackAnswer::ok(r.target); });

  const std::string base = "http://127.0.0.1:" + std::to_string(home.port());
  struct Row {
    const char* what;
    std::function<void(HttpRequest&, HttpSessionConfig&)> make;
    std::optional<std::int64_t> error;
    std::function<void(const Outcome&)> check;
  };
  const std::vector<Row> rows{
      {"a NUL in the URL does not cut it short to the host before it",
       [&](HttpRequest& r, auto&) { r.url = base + std::string("\0", 1) + ".evil.example/steal"; },
       HXURLError::BadURL, nullptr},
      {"CR LF in the URL", [&](HttpRequest& r, auto&) { r.url = base + "/ok\r\nX-Injected: 1"; },
       HXURLError::BadURL, nullptr},
      {"a session token with CR LF",
       [&](HttpRequest& r, auto&) { r.headers.set("Corvella-Session-Token", "abc\r\nX-Injected: 1"); },
       HXURLError::Unknown, nullptr},
      {"a bearer token with a NUL",
       [&](HttpRequest& r, auto&) { r.headers.set("Authorization", std::string("Bearer a\0b", 10)); },
       HXURLError::Unknown, nullptr},
      {"a redirect to another host takes no credential along",
       [&](HttpRequest& r, auto&) { r.url = home.url("/away"); }, std::nullopt,
       [&](const Outcome& o) {
         EXPECT_EQ(o.response->url, elsewhere.url("/landing"));
         auto seen = elsewhere.requestsTo("/landing").at(0);
         EXPECT_FALSE(carriesCredentials(seen));
         EXPECT_EQ(seen.header("Corvella-SDK-Version"), "test");
       }},
      {"a redirect within the host keeps them", [&](HttpRequest& r, auto&) { r.url = home.url("/near"); },
       std::nullopt,
       [&](const Outcome& o) {
         EXPECT_EQ(o.response->url, home.url("/ok"));
         EXPECT_TRUE(carriesCredentials(home.requestsTo("/ok").back()));
       }},
      {"a redirect to ftp: is not followed", [&](HttpRequest& r, auto&) { r.url = home.url("/ftp"); },
       HXURLError::UnsupportedURL, [](const Outcome& o) { EXPECT_EQ(o.response->statusCode, 302); }},
      {"gopher: is not fetched", [](HttpRequest& r, auto&) { r.url = "gopher://127.0.0.1:70/1"; },
       HXURLError::UnsupportedURL, nullptr},
      {"dict: is not fetched", [](HttpRequest& r, auto&) { r.url = "dict://127.0.0.1/d:word"; },
       HXURLError::UnsupportedURL, nullptr},
      {"1 MB of gzip does not become a 1 GiB body", [&](HttpRequest& r, auto&) { r.url = home.url("/bomb"); },
       HXURLError::DataLengthExceedsMaximum,
       [](const Outcome& o) {
         EXPECT_TRUE(o.body.value_or(Bytes{}).empty()) << "no part of it is handed on";
       }},
      {"a body over the configured limit",
       [&](HttpRequest& r, HttpSessionConfig& c) {
         r.url = home.url("/large");
         c.maxResponseBytes = 4096;
       },
       HXURLError::DataLengthExceedsMaximum, nullptr},
      {"a byte a second against an idle time-out of 300 ms",
       [&](HttpRequest& r, auto&) {
         r.url = home.url("/drip-slow");
         r.timeout = 300ms;
       },
       HXURLError::TimedOut, nullptr},
      {"a steady drip against a total time-out of 1 s",
       [&](HttpRequest& r, auto&) {
         r.url = home.url("/drip-steady");
         r.timeout = 5s;
         r.totalTimeout = 1s;
       },
       HXURLError::TimedOut, nullptr},
      {"dot segments go out as written", [&](HttpRequest& r, auto&) { r.url = base + "/KEY/../other/./x"; },
       std::nullopt,
       [](const Outcome& o) { EXPECT_EQ(std::string(o.body->begin(), o.body->end()), "/KEY/../other/./x"); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    HttpRequest request = get(home.url("/ok"));
    HttpSessionConfig config;
    row.make(request, config);
    std::size_t before = home.requestCount();
    Outcome outcome = fetch(request, config);
    if (row.error) {
      ASSERT_TRUE(outcome.error);
      EXPECT_EQ(outcome.error->code, *row.error) << outcome.error->description();
    } else {
      ASSERT_FALSE(outcome.error) << outcome.error->description();
    }
    if (row.error == HXURLError::BadURL || row.error == HXURLError::Unknown) {
      EXPECT_EQ(home.requestCount(), before) << "nothing reached the server";
    }
    if (row.check) row.check(outcome);
  }
}

// A download that goes over the limit leaves the file it was meant to replace as it was.
TEST_F(HostileServerTest, ADownloadOverTheLimitReplacesNothing) {
  home.answer("GET", "/tiles.zip", LoopbackAnswer::ok(std::string(5000, 'x'), "application/octet-stream"));
  TempDir folder;
  auto target = folder.write("tiles.zip", "the package we have");
  HttpSessionConfig config;
  config.maxResponseBytes = 4096;
  HttpSession session(config);
  std::promise<std::optional<HXError>> done;
  session.downloadTask(get(home.url("/tiles.zip")), folder.path(), [&](auto location, auto, auto error) {
    if (location) fsx::replaceItem(target, *location);
    done.set_value(error);
  });
  auto future = done.get_future();
  ASSERT_EQ(future.wait_for(kLimit), std::future_status::ready);
  auto error = future.get();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, HXURLError::DataLengthExceedsMaximum);
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(fsx::readFile(target), "the package we have");
  EXPECT_EQ(fsx::contentsOfDirectory(folder.path()), std::vector<std::string>{"tiles.zip"});
}

}  // namespace
