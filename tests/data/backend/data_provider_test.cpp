// The SDK's HTTP data provider against a loopback backend, with real files and extended
// attributes in a temporary caches folder.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/network/HXStringFetching.h"
#include "corvella_build_config.h"
#include "platform/dispatch/dispatch_queue.h"
#include "tests/data/services/test_services.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

using namespace corvella;

using corvella::platform::HttpRequest;
using corvella::platform::HttpResponse;
using corvella::platform::WallTime;
using corvella::testing::LoopbackAnswer;
using corvella::testing::LoopbackServer;
using corvella::testing::TestEnvironment;
using corvella::testing::TestPlatform;

namespace {

// Real time, unlike the platform clock that the tests move by hand. It bounds the waits so that a
// lost completion shows as a failure.
constexpr auto kLimit = std::chrono::seconds(20);
// Serves as the server's header, as the stored attribute and as the expected If-Modified-Since,
// since the date goes back to the server exactly as it came.
const std::string kLastModified = "Wed, 21 Oct 2015 07:28:00 GMT";

// One shape for both kinds of completion: a data completion leaves path empty and a download
// leaves body empty. A body can come together with an error, as it does for a 403.
struct Outcome {
  std::optional<std::string> body;  // GET, JSON, upload
  std::optional<std::string> path;  // download
  std::optional<HXError> error;
  std::optional<HttpResponse> response;
};

// Binary mode keeps the bytes as they are for an exact comparison. A file that cannot be opened
// reads as an empty string.
std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The defaulted comparison covers all five values, so one check notices a change in any of them.
// Values are given by position, in the order declared here.
struct Attributes {
  std::optional<std::string> lastModified, url, endpoint, language;
  std::optional<WallTime> date;
  bool operator==(const Attributes&) const = default;
};

Attributes attributesOf(const std::filesystem::path& file) {
  return {xattr_lastModified(file), xattr_downloadUrl(file), xattr_apiEndpoint(file),
          xattr_contentLanguage(file), xattr_downloadDate(file)};
}

// The delegate and the completions write into one event list, which lets a test check who was told
// first, or that the delegate was not told at all.
class DataProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This object outlives the single test, so the values that tests change are put back here
    // rather than assumed. The empty access token means that no Authorization header is sent.
    api = HXCRAPI::sharedInstance();
    api->setSessionToken("session-1");
    api->setAccessToken("");
    api->setSessionTokenRefreshError(std::nullopt);
    api->setUseFixedBackendUrl(false);
    // The base URL has to follow the server of this test. Requests to its origin are the ones that
    // carry the session token and the access token.
    api->setCurrentBaseUrl(server.baseUrl());
    HXServices services;
    services.entryClass.apiKey = [] { return std::optional<std::string>("KEY123"); };
    services.entryClass.onError = [this](const HXError& error) {
      record("delegate " + std::to_string(error.code));
    };
    HXServices::install(std::move(services));
    folder = environment.paths().cachesDirectory / "datasets" / "KEY123";
    std::filesystem::create_directories(folder);
  }

  void TearDown() override {
    // The installed error callback captures this fixture, so the services are reset before its
    // members are destroyed.
    HXServices::reset();
    api->setSessionToken("");
  }

  // Completions can run on another thread than the test, so the list is touched only under the
  // lock.
  void record(std::string event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
  }
  void clearRecorded() {
    std::lock_guard lock(mutex);
    events.clear();
  }
  // Returns a copy made under the lock, so the caller can compare it while further events come in.
  std::vector<std::string> recorded() {
    std::lock_guard lock(mutex);
    return events;
  }

  // Completions that record their outcome, and the wait for one.
  HXDataProvider::DataCompletion dataInto(std::shared_ptr<std::promise<Outcome>> done) {
    return [this, done](auto data, auto error, auto response) {
      // The event is recorded before the promise is set. The test may go on the moment the value
      // is there, and it must find the event in the list.
      record("completion " + (error ? std::to_string(error->code) : std::string("ok")));
      std::optional<std::string> body;
      // Without data the body stays nullopt, which keeps it apart from an answer whose body is
      // empty.
      if (data) body.emplace(data->begin(), data->end());
      // A promise takes a single value, so a completion called twice would throw here.
      done->set_value({body, std::nullopt, error, response});
    };
  }
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  Outcome await(std::future<Outcome> future) {
    EXPECT_EQ(future.wait_for(kLimit), std::future_status::ready);
    return future.get();
  }

  // With wait left true the request holds back until there is a session token or a refusal. With
  // false it goes out at once, even when there is no token.
  Outcome get(const std::string& url, std::optional<HXDataProvider::Headers> headers = std::nullopt,
              bool wait = true) {
    auto done = std::make_shared<std::promise<Outcome>>();
    HXDataProvider::dataWithContentsOfURL(url, std::nullopt, headers, wait, dataInto(done));
    return await(done->get_future());
  }

  Outcome download(const std::string& url, const std::filesystem::path& file,
                   std::optional<std::string> ifModifiedSince = std::nullopt) {
    auto done = std::make_shared<std::promise<Outcome>>();
    HXDataProvider::downloadContentsOfURL(
        url, file.string(), ifModifiedSince, [this, done](auto path, auto error, auto response) {
          record("completion " + (error ? std::to_string(error->code) : std::string("ok")));
          done->set_value({std::nullopt, path, error, response});
        });
    return await(done->get_future());
  }

  // A file as an earlier download left it.
  std::filesystem::path storedFile(const std::string& name, const std::string& url) {
    auto file = folder / name;
    // The file must exist before attributes can be set on it. The temporary stream closes at the
    // end of this statement, so the content is written by then.
    std::ofstream(file) << "old content";
    xattr_setDownloadUrl(file, url);
    xattr_setLastModified(file, kLastModified);
    xattr_setContentLanguage(file, "da");
    xattr_setApiEndpoint(file, "/old");
    // A fixed date, 1000 seconds after the epoch, lies far from the time of any new download, so a
    // rewritten date shows up in a comparison.
    xattr_setDownloadDate(file, WallTime(std::chrono::seconds(1000)));
    return file;
  }

  // Members are destroyed in reverse order, so the server is gone before the environment, and the
  // environment before the platform.
  TestPlatform platform;
  TestEnvironment environment;
  LoopbackServer server;
  std::shared_ptr<HXCRAPI> api;
  std::filesystem::path folder;
  std::mutex mutex;
  std::vector<std::string> events;
};

TEST_F(DataProviderTest, ADownloadIsStoredWithItsAttributesAndA304LeavesItUntouched) {
  // The second answer has neither a body nor the two headers, so whatever the file still holds
  // after it must come from the first.
  server.answerInTurn(
      "GET", "/sync/venues",
      {LoopbackAnswer::ok("[1]").header("Last-Modified", kLastModified).header("Content-Language", "fr"),
       LoopbackAnswer::withStatus(304)});
  const std::string url = server.url("/sync/venues?solutionId=KEY123&lr=fr&v=5");
  auto file = folder / "venues";

  Outcome first = download(url, file);

  ASSERT_FALSE(first.error) << first.error->description();
  EXPECT_EQ(first.path, file.string());
  EXPECT_EQ(readFile(file), "[1]");
  Attributes stored = attributesOf(file);
  // The stored date has whole seconds, so the clock is rounded down before the comparison. Nothing
  // has moved the clock since the download.
  auto now = std::chrono::floor<std::chrono::seconds>(platform.clock().wallNow());
  // The URL is stored whole with its query, while the endpoint is just its path: /sync/venues.
  EXPECT_EQ(stored, (Attributes{kLastModified, url, "/sync/venues", "fr", WallTime(now)}));
  // There was no file yet, so there was no date to send.
  EXPECT_FALSE(server.requests().at(0).header("If-Modified-Since"));

  // With the clock an hour on, a date written anew would differ from the stored one, and the
  // comparison below would notice it.
  platform.advance(std::chrono::hours(1));
  Outcome second = download(url, file);

  EXPECT_FALSE(second.error);
  EXPECT_EQ(second.response->statusCode, 304);
  // The caller passed no date here; this one was read from the file's own attribute.
  EXPECT_EQ(server.requests().at(1).header("If-Modified-Since"), kLastModified);
  EXPECT_EQ(readFile(file), "[1]");
  EXPECT_EQ(attributesOf(file), stored);
  EXPECT_EQ(recorded(), (std::vector<std::string>{"completion ok", "completion ok"}));
}

TEST_F(DataProviderTest, IfModifiedSinceIsSentOnlyForTheSameResource) {
  const std::string domain = HXServices::current()->backend.endpoints.serviceDomain;
  // The production URL takes this server's port and plain http, so the regional URL below differs
  // from it only in the host, api-eu in place of api.
  corvella::testing::installServices([&](HXServices& services) {
    services.backend.endpoints.productionApiUrl =
        "http://api." + domain + ":" + std::to_string(server.port()) + "/";
  });
  server.answer("GET", "/sync/venues", LoopbackAnswer::withStatus(304));
  const std::string url = server.url("/sync/venues?v=5");
  const std::string regional =
      "http://api-eu." + domain + ":" + std::to_string(server.port()) + "/sync/venues?v=5";
  // A row gives the URL the file came from, the caller's date and the header expected. In the
  // first, the file holds buildings while venues are asked for, so even the caller's date is held
  // back: a 304 would leave the wrong content in place. In the third, a regional host still counts
  // as the same resource and the file's own date is sent. In the fourth, the caller's date takes
  // precedence over the stored one.
  struct Case {
    std::string storedUrl;
    std::optional<std::string> given;
    std::optional<std::string> sent;
  } cases[] = {
      {server.url("/sync/buildings?v=5"), "Thu, 01 Jan 2015 00:00:00 GMT", std::nullopt},
      {server.url("/sync/buildings?v=5"), std::nullopt, std::nullopt},
      {regional, std::nullopt, kLastModified},
      {url, "Thu, 01 Jan 2015 00:00:00 GMT", "Thu, 01 Jan 2015 00:00:00 GMT"},
  };
  std::size_t index = 0;
  for (const auto& c : cases) {
    // Each case has a file of its own, so no attributes carry over. The index also finds the
    // request, because one download sends one request.
    auto file = storedFile("f" + std::to_string(index), c.storedUrl);
    Outcome outcome = download(url, file, c.given);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(server.requests().at(index).header("If-Modified-Since"), c.sent) << c.storedUrl;
    ++index;
  }
}

TEST_F(DataProviderTest, AFailedDownloadNeverReplacesTheStoredFile) {
  LoopbackAnswer dropped;
  dropped.dropConnection = true;
  // The answer starts as a 200 but breaks off after 100 of its 5000 bytes. A good status alone
  // must not be enough to replace the file.
  LoopbackAnswer truncated = LoopbackAnswer::ok(std::string(5000, 'n'));
  truncated.truncateAfter = 100;
  // delegateTold separates the two kinds of failure: a status from the server reaches the delegate
  // too, a lost connection just the completion.
  struct Case {
    std::string name;
    LoopbackAnswer answer;
    std::int64_t code;
    bool delegateTold;
  } cases[] = {
      {"404", LoopbackAnswer::withStatus(404, "new content"), HXErrorCode::HTTPError, true},
      {"500", LoopbackAnswer::withStatus(500, "new content"), HXErrorCode::HTTPError, true},
      {"403", LoopbackAnswer::withStatus(403, "new content"), HXErrorCode::Forbidden, true},
      {"dropped", dropped, HXURLError::NetworkConnectionLost, false},
      {"truncated", truncated, HXURLError::NetworkConnectionLost, false},
  };
  for (const auto& c : cases) {
    server.answer("GET", "/sync/" + c.name, c.answer);
    const std::string url = server.url("/sync/" + c.name);
    auto file = storedFile(c.name, url);
    Attributes before = attributesOf(file);
    // The list runs on through all the cases, and front() below has to be the first event of this
    // one.
    clearRecorded();

    Outcome outcome = download(url, file);

    ASSERT_TRUE(outcome.error) << c.name;
    EXPECT_EQ(outcome.error->code, c.code) << c.name;
    EXPECT_EQ(readFile(file), "old content") << c.name;
    EXPECT_EQ(attributesOf(file), before) << c.name;
    // The first event settles both whether the delegate was told and the order. For the 403 it is
    // the delegate's entry, so the completion came later; for a dropped connection it is the
    // completion's own.
    EXPECT_EQ(recorded().front(),
              c.delegateTold ? "delegate " + std::to_string(c.code) : "completion " + std::to_string(c.code))
        << c.name;
    ASSERT_TRUE(platform.settle());  // the temporary file goes once the completion has returned
    std::vector<std::string> leftovers;
    // Temporary files are looked for in the folder of the target itself, by the start of their
    // name.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with(".download")) leftovers.push_back(entry.path());
    }
    EXPECT_TRUE(leftovers.empty()) << c.name;
  }
  // No date was passed to the download, so the one in the log line is the date stored with the
  // file.
  EXPECT_TRUE(platform.logContains("[E] 404 Not Found: " + server.url("/sync/404") +
                                   " (If-Mod-Since = " + kLastModified + ")"));
}

TEST_F(DataProviderTest, ANewDownloadKeepsNoneOfTheReplacedFilesAttributes) {
  server.answer("GET", "/old", LoopbackAnswer::redirect(server.url("/new"), 301, "moved"));
  // This answer has no Last-Modified and no Content-Language, while the stored file has both. If
  // the old values stayed, they would describe content that is gone, and the old date could later
  // bring a 304 for it.
  server.answer("GET", "/new", LoopbackAnswer::ok("new content"));
  const std::string url = server.url("/old");
  auto file = storedFile("moved", url);

  Outcome outcome = download(url, file, "Thu, 01 Jan 1970 00:00:00 GMT");

  ASSERT_FALSE(outcome.error);
  // The response names the end of the redirect, but the attributes keep the address asked for. The
  // next download compares against that address to decide whether a date may be sent.
  EXPECT_EQ(outcome.response->url, server.url("/new"));
  EXPECT_EQ(readFile(file), "new content");
  Attributes now = attributesOf(file);
  EXPECT_EQ(now.url, url);  // what was asked for
  EXPECT_EQ(now.endpoint, "/old");
  EXPECT_FALSE(now.lastModified);
  EXPECT_FALSE(now.language);
}

TEST_F(DataProviderTest, ForbiddenReachesTheDelegateFirstAndTheLogMasksCredentials) {
  // The key stands in the path as well as in the query, so the log has to mask it in both places.
  server.answer("GET", "/KEY123/api", LoopbackAnswer::withStatus(403, "{\"reason\":\"key\"}"));
  api->setAccessToken("secret-access");
  const std::string url = server.url("/KEY123/api?solutionId=KEY123");

  Outcome outcome = get(url, HXDataProvider::Headers{{"user-access-token", "secret-user"}});

  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->domain, HXErrorDomain);
  EXPECT_EQ(outcome.error->code, HXErrorCode::Forbidden);
  EXPECT_EQ(outcome.error->integerInfo("httpStatusCode"), 403);
  EXPECT_EQ(outcome.error->stringInfo("url"), url);
  // The body is handed over along with the error, so the caller can still read the server's
  // reason.
  EXPECT_EQ(outcome.body, "{\"reason\":\"key\"}");
  // 101500 is the numeric value of HXErrorCode::Forbidden, and the delegate's entry has to come
  // first.
  EXPECT_EQ(recorded(), (std::vector<std::string>{"delegate 101500", "completion 101500"}));

  auto seen = server.requests().at(0);
  EXPECT_EQ(seen.header("Authorization"), "Bearer secret-access");
  EXPECT_EQ(seen.header("Corvella-Session-Token"), "session-1");
  EXPECT_EQ(seen.header("Corvella-SDK-Version"), "IOS/" CORVELLA_BUILD_VERSION_STRING);
  EXPECT_EQ(seen.header("user-access-token"), "secret-user");
  std::string line;
  for (const auto& l : platform.logLines()) {
    // Keeps the last line that matches. If there is none, the check after the loop ends the test,
    // because an empty line would pass the search for secrets without proving anything.
    if (l.starts_with("Error fetching")) line = l;
  }
  ASSERT_FALSE(line.empty());
  // The headers do appear in the line, so the secrets are absent because they are masked and not
  // because headers are left out.
  EXPECT_NE(line.find("Corvella-SDK-Version: IOS/"), std::string::npos) << line;
  for (const char* secret : {"secret-access", "secret-user", "session-1", "KEY123"}) {
    EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in " << line;
  }
}

TEST_F(DataProviderTest, CredentialsGoOnlyToTheServicesOwnHosts) {
  // Another host than the backend the SDK uses: another port of the loopback interface.
  LoopbackServer elsewhere;
  elsewhere.answer("GET", "/file", LoopbackAnswer::ok("{}"));
  server.answer("GET", "/file", LoopbackAnswer::ok("{}"));
  api->setAccessToken("secret-access");
  // credentials is the expectation for both the Authorization and the session header.
  // loopbackTrusted sets loopbackBackendsAllowed, which by itself must not make another port
  // receive them.
  struct Case {
    const char* name;
    std::string url;
    bool loopbackTrusted;
    bool credentials;
  };
  const Case cases[] = {
      {"the current base URL's origin", server.url("/file"), false, true},
      {"another host", elsewhere.url("/file"), false, false},
      {"another loopback host where loopback backends are allowed", elsewhere.url("/file"), true, false},
  };
  for (const auto& c : cases) {
    corvella::testing::installServices(
        [&](HXServices& services) { services.backend.loopbackBackendsAllowed = c.loopbackTrusted; });
    auto& target = c.url.starts_with(server.baseUrl()) ? server : elsewhere;
    // Counts carry on from case to case. The second case leaves the other server at 2 requests, so
    // the third starts from 2 and expects 4.
    const auto before = target.requestCount();
    EXPECT_FALSE(get(c.url).error) << c.name;
    auto file = folder / "credentials";
    // A plain fetch and a download send one request each, so both routes are checked for the
    // headers.
    EXPECT_FALSE(download(c.url, file).error) << c.name;
    const auto requests = target.requests();
    ASSERT_EQ(requests.size(), before + 2) << c.name;
    for (auto seen = requests.begin() + before; seen != requests.end(); ++seen) {
      EXPECT_EQ(seen->header("Authorization").has_value(), c.credentials) << c.name;
      EXPECT_EQ(seen->header("Corvella-Session-Token").has_value(), c.credentials) << c.name;
      // The version header is no credential and goes to both servers.
      EXPECT_TRUE(seen->header("Corvella-SDK-Version")) << c.name;
    }
  }
}

TEST_F(DataProviderTest, AnEmptyAccessTokenSendsNoAuthorisationAndAnUnwaitedRequestNoSessionToken) {
  server.answer("GET", "/gateway", LoopbackAnswer::ok("{}"));
  // No token and no wait: with wait left true this call would block, since nothing here sets a
  // token or moves the clock.
  api->setSessionToken("");

  Outcome outcome = get(server.url("/gateway"), std::nullopt, false);

  EXPECT_FALSE(outcome.error);
  auto seen = server.requests().at(0);
  EXPECT_FALSE(seen.header("Authorization"));
  EXPECT_FALSE(seen.header("Corvella-Session-Token"));
}

TEST_F(DataProviderTest, OnlyTheServicesOwnHostsMayReceiveCredentials) {
  corvella::testing::installServices([](HXServices& services) {
    services.backend.loopbackBackendsAllowed = true;
    services.backend.endpoints.serviceDomain = "corvella.example";
    // The port differs from the test server's, so an address there can match only through this
    // setting.
    services.backend.endpoints.bookingUrl = "http://127.0.0.1:9/booking";
  });
  const std::string port = std::to_string(server.port());
  // The scheme matches in upper case too. For the booking service the origin decides and not the
  // path, as /bookings/1 does not lie below /booking. localhost is refused although it names the
  // same machine, and so is a host that has the service's domain in front of another one. A
  // relative path or an empty string names no host at all.
  const std::pair<std::string, bool> cases[] = {
      {server.url("/sync/venues"), true},  // the current backend
      {"HTTP://127.0.0.1:" + port + "/x", true},
      {"http://127.0.0.1:9/bookings/1", true},  // a configured service
      {"https://api.corvella.example/sync/venues", true},
      {"https://cdn.corvella.example/icons/a.png", true},
      {"http://127.0.0.1:1/icons/a.png", false},  // loopback, but nobody's service
      {"http://localhost:" + port + "/x", false},
      {"http://api.corvella.example/sync/venues", false},  // not https
      {"https://corvella.example.images.example/a.png", false},
      {"https://images.example/a.png", false},
      {"/icons/a.png", false},
      {"", false},
  };
  for (const auto& [url, trusted] : cases)
    EXPECT_EQ(HXDataProvider::mayReceiveCredentials(url), trusted) << url;
}

TEST_F(DataProviderTest, AFailedSessionRefreshRefusesRequestsOnTheCallingThreadWithoutSending) {
  api->setSessionToken("");
  // Now there is no token and also a known failure of the refresh, so waiting for a token would be
  // pointless.
  api->setSessionTokenRefreshError(HXSDKError(HXErrorCode::Forbidden));
  auto caller = std::this_thread::get_id();
  std::vector<std::thread::id> threads;
  std::vector<std::int64_t> codes;
  // Fills plain vectors without a lock, because the refusals are expected on this thread, during
  // the calls themselves.
  auto note = [&](std::optional<HXError> error) {
    threads.push_back(std::this_thread::get_id());
    codes.push_back(error ? error->code : 0);
  };

  HXDataProvider::dataWithContentsOfURL(server.url("/a"), std::nullopt, std::nullopt,
                                        [&](auto, auto error, auto) { note(error); });
  HXDataProvider::downloadContentsOfURL(server.url("/b"), (folder / "b").string(), std::nullopt,
                                        [&](auto, auto error, auto) { note(error); });
  HXDataProvider::postJsonObject(nlohmann::json{{"a", 1}}, server.url("/c"), std::nullopt,
                                 [&](auto, auto error, auto) { note(error); });

  // The results are read with no wait, so the three completions must have run before their calls
  // returned. The round brackets make three equal elements; braces would make a list of two
  // different ones.
  EXPECT_EQ(codes, (std::vector<std::int64_t>(3, HXErrorCode::Forbidden)));
  EXPECT_EQ(threads, (std::vector<std::thread::id>(3, caller)));
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_TRUE(recorded().empty());  // the delegate hears nothing of it
}

TEST_F(DataProviderTest, ARequestWaitsForTheSessionAndGoesOutOnceItExists) {
  server.answer("GET", "/venues", LoopbackAnswer::ok("[]"));
  api->setSessionToken("");
  auto done = std::make_shared<std::promise<Outcome>>();
  // The call blocks its thread until the session is settled, so it needs a thread other than the
  // one that sets the token.
  std::thread caller([&] {
    HXDataProvider::dataWithContentsOfURL(server.url("/venues"), std::nullopt, std::nullopt, dataInto(done));
  });

  // This holds whether or not the caller has reached its wait yet: without a token nothing may be
  // sent.
  EXPECT_EQ(server.requestCount(), 0u);
  api->setSessionToken("session-2");  // no time passes: the waiter wakes on the change

  Outcome outcome = await(done->get_future());
  caller.join();
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(server.requests().at(0).header("Corvella-Session-Token"), "session-2");
}

// The session's outcome may arrive at any moment of a request's look at it: just before its
// wait too. No clock moves here, so a request that missed the change would never go on.
TEST_F(DataProviderTest, ARequestNeverMissesASessionOutcomeThatArrivesAsItStartsToWait) {
  // Up to 800 rounds of 4 callers make 3200 attempts to hit the short moment between a caller's
  // look at the state and its wait. The first round with a miss is the last.
  constexpr int kRounds = 800;
  constexpr int kCallers = 4;
  int missed = 0;
  for (int round = 0; round < kRounds && missed == 0; ++round) {
    api->setSessionToken("");
    api->setSessionTokenRefreshError(std::nullopt);
    std::atomic<bool> go{false};
    std::atomic<int> ready{0};
    std::vector<std::future<std::int64_t>> answers;
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
      auto answer = std::make_shared<std::promise<std::int64_t>>();
      answers.push_back(answer->get_future());
      callers.emplace_back([&, answer] {
        // Each caller reports in and then spins until go is set, so that all of them enter the
        // request at nearly the same time.
        ++ready;
        while (!go.load()) {
        }
        HXDataProvider::dataWithContentsOfURL(
            server.url("/a"), std::nullopt, std::nullopt,
            [answer](auto, auto error, auto) { answer->set_value(error ? error->code : 0); });
      });
    }
    while (ready.load() < kCallers) std::this_thread::yield();
    // The spin below runs (round % 100) * 100 times: 0 in round 0, 5700 in round 57, 9900 in round
    // 99 and 0 again in round 100.
    go = true;
    // A varying head start for the callers, so that the refusal meets them at every step.
    for (std::atomic<int> spin{0}; spin.load() < (round % 100) * 100; ++spin) {
    }
    api->setSessionTokenRefreshError(HXSDKError(HXErrorCode::Forbidden));
    // Misses are counted here and reported only after the loop. Leaving the test now would destroy
    // threads that have not been joined, which ends the process.
    for (auto& answer : answers) {
      if (answer.wait_for(kLimit) != std::future_status::ready) ++missed;
    }
    // A caller that missed the refusal is let go by its time-out.
    if (missed) platform.advance(HttpRequest::kDefaultTimeout + std::chrono::seconds(1));
    // The callers use go and ready by reference, so they have to end before the round does.
    for (auto& caller : callers) caller.join();
    for (auto& answer : answers) {
      auto code = answer.get();
      // After a miss the released callers may report a time-out instead of the refusal, so the
      // codes are checked only in a round without one.
      if (!missed) {
        EXPECT_EQ(code, HXErrorCode::Forbidden);
      }
    }
  }
  EXPECT_EQ(missed, 0) << "a request waited past the session refresh's outcome";
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(DataProviderTest, TheWaitForASessionEndsWithTheRequestsTimeOut) {
  api->setSessionToken("");
  auto done = std::make_shared<std::promise<Outcome>>();
  auto future = done->get_future();
  std::thread caller([&] {
    HXDataProvider::dataWithContentsOfURL(server.url("/venues"), std::nullopt, std::nullopt, dataInto(done));
  });

  // The caller measures its time-out on the platform clock; move it until the caller gives up.
  auto realLimit = std::chrono::steady_clock::now() + kLimit;
  // The clock moves in steps of 5 seconds because the caller may not have set its deadline yet
  // when the first step is taken; later steps still reach it. The real-time limit keeps the loop
  // from running on if the caller never gives up.
  while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
         std::chrono::steady_clock::now() < realLimit) {
    platform.advance(std::chrono::seconds(5));
  }
  caller.join();
  Outcome outcome = future.get();
  ASSERT_TRUE(outcome.error);
  // Running out of time is reported in the URL error domain, like a network time-out, and not as
  // an error of the SDK's own.
  EXPECT_EQ(outcome.error->domain, HXURLErrorDomain);
  EXPECT_EQ(outcome.error->code, HXURLError::TimedOut);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(DataProviderTest, JsonRequestsSendCompactJsonAndMapErrorsWithoutLogging) {
  server.answer("PUT", "/bookings/1", LoopbackAnswer::ok("{\"ok\":true}"));
  server.answer("DELETE", "/bookings/2", LoopbackAnswer::withStatus(404, "{}"));

  auto put = std::make_shared<std::promise<Outcome>>();
  HXDataProvider::putJsonObject(nlohmann::json{{"title", "Meeting"}, {"n", 2}}, server.url("/bookings/1"),
                                HXDataProvider::Headers{{"provider-tenantid", "t1"}}, dataInto(put));
  Outcome updated = await(put->get_future());
  auto removed = std::make_shared<std::promise<Outcome>>();
  HXDataProvider::deleteJsonObject(std::nullopt, server.url("/bookings/2"), std::nullopt, dataInto(removed));
  Outcome missing = await(removed->get_future());

  EXPECT_FALSE(updated.error);
  EXPECT_EQ(updated.body, "{\"ok\":true}");
  auto seen = server.requests().at(0);
  EXPECT_EQ(seen.method, "PUT");
  // The JSON library keeps object keys sorted, so n comes before title although it was given
  // second, and there is no white space.
  EXPECT_EQ(seen.body, "{\"n\":2,\"title\":\"Meeting\"}");
  EXPECT_EQ(seen.header("Content-Type"), "application/json");
  EXPECT_EQ(seen.header("Accept"), "application/json");
  EXPECT_EQ(seen.header("provider-tenantid"), "t1");
  EXPECT_EQ(seen.header("Corvella-Session-Token"), "session-1");
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->code, HXErrorCode::HTTPError);
  EXPECT_EQ(server.requests().at(1).method, "DELETE");
  // 101300 is HXErrorCode::HTTPError, here for the 404 answer to the deletion.
  EXPECT_EQ(recorded().back(), "completion 101300");
  EXPECT_FALSE(platform.logContains("Error fetching"));

  std::optional<HXError> refused;
  // The byte FF cannot occur in UTF-8, so this value cannot be written as JSON. The refusal
  // arrives during the call, which is why it is read next without a wait, and the request count
  // stays at 2.
  HXDataProvider::postJsonObject(nlohmann::json{{"bad", std::string("\xFF")}}, server.url("/bookings"),
                                 std::nullopt, [&](auto, auto error, auto) { refused = error; });
  EXPECT_TRUE(refused);
  EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(DataProviderTest, AnUploadReportsTheAnswerAsItIs) {
  // An upload passes the status on instead of turning it into an error. The same 500 makes a
  // download fail and reach the delegate; here neither happens.
  server.answer("POST", "/KEY123/api/logpackage", LoopbackAnswer::withStatus(500, "busy"));
  auto package = folder / "package";
  std::ofstream(package) << "[{\"event\":\"sdk_loaded\"}]";
  auto done = std::make_shared<std::promise<Outcome>>();

  HXDataProvider::uploadContentsOfFile(package.string(), server.url("/KEY123/api/logpackage"),
                                       dataInto(done));
  Outcome outcome = await(done->get_future());

  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.response->statusCode, 500);
  EXPECT_EQ(outcome.body, "busy");
  EXPECT_EQ(recorded(), (std::vector<std::string>{"completion ok"}));
  auto seen = server.requests().at(0);
  EXPECT_EQ(seen.body, "[{\"event\":\"sdk_loaded\"}]");
  EXPECT_EQ(seen.header("Content-Type"), "application/json");
  // SetUp has set a session token, so its absence here shows that uploads do not send it.
  EXPECT_FALSE(seen.header("Corvella-Session-Token"));
}

TEST_F(DataProviderTest, TheTextFetchBlocksUntilTheAnswerAndRefusesOnTheCallbackQueue) {
  server.answer("GET", "/text", LoopbackAnswer::ok("h\xC3\xA9llo", "text/plain"));
  // The same word in ISO Latin-1, where the accented letter is the single byte E9. In UTF-8 that
  // byte would need two continuation bytes after it, and a plain l follows, so decoding it as
  // UTF-8 gives no string.
  server.answer("GET", "/latin", LoopbackAnswer::ok("h\xE9llo", "text/plain"));
  std::optional<HXError> error;
  std::optional<HttpResponse> response;

  // The date is given in seconds since the epoch; 784111777 becomes the header text checked below.
  auto text = hx_stringWithContentsOfURL(server.url("/text"), WallTime(std::chrono::seconds(784111777)),
                                         HXStringEncoding::UTF8, &error, &response);

  EXPECT_EQ(text, "h\xC3\xA9llo");
  EXPECT_FALSE(error);
  EXPECT_EQ(response->statusCode, 200);
  EXPECT_EQ(server.requests().at(0).header("If-Modified-Since"), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_FALSE(hx_stringWithContentsOfURL(server.url("/latin"), HXStringEncoding::UTF8, &error));
  // Read with the right encoding, the same bytes succeed, and the result is UTF-8: E9 has become
  // C3 A9.
  EXPECT_EQ(hx_stringWithContentsOfURL(server.url("/latin"), HXStringEncoding::ISOLatin1, &error),
            "h\xC3\xA9llo");

  std::promise<std::optional<HXError>> onQueue;
  // A blocking fetch on the callback queue would hold up the very queue that has to deliver its
  // answer. It must therefore return with an error instead of waiting.
  HXDataProvider::urlSessionForDataProvider().callbackQueue().async([&] {
    std::optional<HXError> refused;
    hx_stringWithContentsOfURL(server.url("/text"), HXStringEncoding::UTF8, &refused);
    onQueue.set_value(refused);
  });
  auto refused = onQueue.get_future();
  // The limit turns a blocked queue into a failed test. The closure uses onQueue by reference, so
  // the test must not leave before it has run.
  ASSERT_EQ(refused.wait_for(kLimit), std::future_status::ready);
  EXPECT_TRUE(refused.get());
}

}  // namespace
