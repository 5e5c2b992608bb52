// The download task against a loopback server: the maximum age, conditional requests,
// what each answer makes of the task and the memory cache, at most six downloads at once,
// a cancelled download whose answer comes later, the bounded wait for a session, the
// time limit of a whole download, and credentials only for the backend.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <limits>
#include <sstream>

#include "Private/data/caches/HXFileCacheAttributes.h"
#include "tests/data/datasets/cache_task_fixture.h"
#include "tests/support/loopback_server.h"

namespace corvella::testing {
namespace {

using Status = HXDataSetCacheTaskStatus;
// The task has to send this text back unchanged in If-Modified-Since, so the tests compare it as a
// string.
const std::string kLastModified = "Wed, 21 Oct 2015 07:28:00 GMT";

// A missing file gives an empty string rather than an error, so an absent target shows up as a
// mismatch of content.
std::string contentOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Most downloads here go from the loopback server to the single target file. The owner is just a
// shared integer, as these tests need nothing more from it than an object to own the task.
class DownloadTaskTest : public CacheTaskTest {
 protected:
  std::shared_ptr<HXDataSetUrlDownloadTask> download(const std::string& path,
                                                     std::optional<double> maxAge = std::nullopt) {
    return HXDataSetUrlDownloadTask::newWithOwner(owner, server.url(path), target.string(), std::nullopt,
                                                  maxAge);
  }
  void writeTarget(const std::string& content) {
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the attribute is set. The attribute makes the file look like an earlier download of "/file".
    std::ofstream(target, std::ios::binary) << content;
    xattr_setDownloadUrl(target, server.url("/file"));
  }

  LoopbackServer server;
  std::shared_ptr<int> owner = std::make_shared<int>(0);
  std::filesystem::path target;

  void SetUp() override {
    CacheTaskTest::SetUp();
    target = folder / "file";
  }
};

TEST_F(DownloadTaskTest, AFileWithoutServerDateIsFetchedAgainOnlyAfterItsMaximumAge) {
  server.answer("GET", "/file", LoopbackAnswer::ok("new"));
  const auto now = platform::clock().wallNow();
  // The maximum age of 7200 seconds is two hours, so a file of one hour is kept and one of three
  // hours is fetched.
  const std::pair<std::chrono::hours, bool> cases[] = {{std::chrono::hours(1), false},
                                                       {std::chrono::hours(3), true}};
  for (const auto& [age, fetched] : cases) {
    writeTarget("old");
    xattr_setDownloadDate(target, now - age);
    // The server's count runs on across the cases, so each case compares the difference.
    const auto before = server.requestCount();
    auto task = download("/file", 7200);
    run({task});
    EXPECT_EQ(task->status(), Status::Finished);
    EXPECT_EQ(server.requestCount() - before, fetched ? 1u : 0u) << age.count() << " h";
    EXPECT_EQ(contentOf(target), fetched ? "new" : "old");
  }
  // A file with the server's date is always asked for, conditionally.
  writeTarget("old");
  // An age of zero is well within the limit, so the request that follows is due to the server's
  // date alone.
  xattr_setDownloadDate(target, now);
  xattr_setLastModified(target, kLastModified);
  auto task = download("/file", 7200);
  run({task});
  // One request comes from the three-hour case and one from this download; the one-hour case sent
  // none.
  ASSERT_EQ(server.requestsTo("/file").size(), 2u);
  EXPECT_EQ(server.requestsTo("/file").back().header("If-Modified-Since"), kLastModified);
}

TEST_F(DownloadTaskTest, AnswersDecideStatusFileAndMemoryCache) {
  struct Case {
    LoopbackAnswer answer;
    Status status;
    std::optional<std::int64_t> error;
    bool updated;
  };
  const Case cases[] = {
      {LoopbackAnswer::withStatus(304), Status::Finished, std::nullopt, false},
      {LoopbackAnswer::ok("fresh").header("Last-Modified", kLastModified), Status::Finished, std::nullopt,
       true},
      {LoopbackAnswer::withStatus(404, "gone"), Status::Failed, HXErrorCode::HTTPError, false},
      {LoopbackAnswer::withStatus(403), Status::Failed, HXErrorCode::Forbidden, false},
      // No transport error, no content: still no success.
      {LoopbackAnswer::withStatus(300), Status::Failed, HXErrorCode::HTTPError, false},
  };
  const std::string key = HXMemoryCache::cacheKeyForUrl(server.url("/file"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.status);
    server.answer("GET", "/file", c.answer);
    // File and memory entry are restored for every case, so no case profits from what the one
    // before it left behind.
    writeTarget("old");
    memoryCache->setObject(std::make_shared<std::string>("parsed"), key);
    auto task = download("/file");
    run({task});
    EXPECT_EQ(task->status(), c.status);
    EXPECT_EQ(task->error() ? std::optional(task->error()->code) : std::nullopt, c.error);
    EXPECT_EQ(task->didUpdateTargetFile(), c.updated);
    // The response stays available after a failure too, so its status can be told apart from the
    // task's error.
    ASSERT_TRUE(task->urlResponse());
    EXPECT_EQ(task->urlResponse()->statusCode, c.answer.status);
    EXPECT_EQ(contentOf(target), c.updated ? "fresh" : "old");
    // The parsed object is dropped exactly when the file was replaced; after a 304 or an error it
    // still matches the file.
    EXPECT_EQ(memoryCache->objectForKeyAs<std::string>(key) == nullptr, c.updated);
  }

  server.answer("GET", "/file", [](const RecordedRequest&) {
    LoopbackAnswer dropped;
    dropped.dropConnection = true;
    return dropped;
  });
  // Without any HTTP answer the error comes from the URL domain instead of being an HTTP error
  // code.
  auto task = download("/file");
  run({task});
  EXPECT_EQ(task->status(), Status::Failed);
  ASSERT_TRUE(task->error());
  EXPECT_EQ(task->error()->domain, HXURLErrorDomain);
}

TEST_F(DownloadTaskTest, AtMostSixDownloadsReachTheServerAtOnce) {
  std::mutex mutex;
  std::condition_variable changed;
  int inFlight = 0, most = 0;
  bool released = false;
  // Each request counts itself in, then blocks until the test releases it, so downloads pile up as
  // far as the limit allows. The wait is bounded to keep a failing test from hanging.
  server.answer("GET", "/slow", [&](const RecordedRequest&) {
    std::unique_lock lock(mutex);
    most = std::max(most, ++inFlight);
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
    --inFlight;
    changed.notify_all();
    return LoopbackAnswer::ok("x");
  });
  std::vector<std::shared_ptr<HXDataSetCacheTask>> tasks;
  for (int i = 0; i < 10; ++i) {
    // Every task has its own query and its own file, so the ten are separate downloads although
    // one handler serves them all.
    tasks.push_back(HXDataSetUrlDownloadTask::newWithOwner(owner, server.url("/slow?n=" + std::to_string(i)),
                                                           (folder / std::to_string(i)).string(),
                                                           std::nullopt, std::nullopt));
  }
  scheduler->addWorkItems(tasks);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return inFlight == 6; }));
  }
  int waiting = 0;
  // Adds one for each waiting task: with six of ten held at the server, four remain.
  for (const auto& task : tasks) waiting += task->status() == Status::Waiting;
  EXPECT_EQ(waiting, 4);
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();
  ASSERT_TRUE(runUntilEnded(tasks));
  // Every answer has left its handler before the shared counters are read and go away.
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return inFlight == 0; }));
  // The peak is kept from start to end, so a seventh request that overlapped only briefly after
  // the release would also show.
  EXPECT_EQ(most, 6);
  EXPECT_EQ(server.requestCount(), 10u);
}

TEST_F(DownloadTaskTest, ACancelledDownloadWhoseAnswerComesLaterEndsOnce) {
  auto gate = std::make_shared<LoopbackGate>();
  LoopbackAnswer held = LoopbackAnswer::ok("late");
  held.gate = gate;
  server.answer("GET", "/file", held);
  const std::string key = HXMemoryCache::cacheKeyForUrl(server.url("/file"));
  memoryCache->setObject(std::make_shared<std::string>("parsed"), key);
  auto task = download("/file");
  // Ends itself as soon as it runs, so its run count tells how often the cancelled task let it go.
  auto dependant = HeldTask::make("dependant", 2, [](HeldTask& t) { t.setStatus(Status::Finished); });
  dependant->addDependency(task);
  // Atomic because a plain completion block may run on another thread than the test's.
  std::atomic<int> completions{0};
  task->addCompletionBlock([&] { ++completions; });
  // Only the dependant is handed over; the request awaited next shows that the scheduler takes its
  // dependency along.
  scheduler->addWorkItems({dependant});
  // Cancelling must wait for the request to arrive, or there would be no answer on its way.
  ASSERT_TRUE(server.waitForRequests(1));
  task->cancel();
  // The dependant ends while the answer is still held back, so cancelling alone releases it.
  ASSERT_TRUE(runUntilEnded({dependant}));
  gate->open();
  ASSERT_TRUE(platform.runMainUntil([&] { return task->urlResponse().has_value(); }));
  // Gives a second completion or a second run the chance to happen before they are counted.
  platform.settle();
  EXPECT_EQ(task->status(), Status::Cancelled);
  EXPECT_FALSE(task->error());
  EXPECT_EQ(dependant->runs(), 1);
  EXPECT_EQ(completions, 1);
  // The file was replaced all the same, so the memory cache must not keep the old content.
  EXPECT_TRUE(task->didUpdateTargetFile());
  EXPECT_EQ(contentOf(target), "late");
  EXPECT_EQ(memoryCache->objectForKeyAs<std::string>(key), nullptr);
}

TEST_F(DownloadTaskTest, WaitingForASessionEndsAtTheRequestTimeOut) {
  // With an empty token the task has to wait for a session before it may send anything.
  api->setSessionToken("");
  server.answer("GET", "/file", LoopbackAnswer::ok("x"));
  auto task = download("/file");
  scheduler->addWorkItems({task});
  // Time may move only once something waits on the test clock; advanced earlier, the deadline
  // would be set from the later time and not be reached.
  ASSERT_TRUE(platform.runMainUntil([&] { return platform.clock().timedWaiterCount() > 0; }));
  platform.advance(platform::HttpRequest::kDefaultTimeout + std::chrono::seconds(1));
  ASSERT_TRUE(runUntilEnded({task}));
  EXPECT_EQ(task->status(), Status::Failed);
  ASSERT_TRUE(task->error());
  EXPECT_EQ(task->error()->code, HXURLError::TimedOut);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(DownloadTaskTest, TheTimeLimitGrowsWithTheExpectedSizeFromAFloor) {
  // A floor of 60 seconds and a rate of 1000 bytes per second: 90000 bytes give 90 seconds, and
  // one byte more rounds up to 91.
  const HXDownloadTimeLimit limit{std::chrono::seconds(60), 1000};
  EXPECT_EQ(limit.forExpectedSize(0), std::chrono::seconds(60));  // unknown size
  EXPECT_EQ(limit.forExpectedSize(-5), std::chrono::seconds(60));
  EXPECT_EQ(limit.forExpectedSize(59999), std::chrono::seconds(60));
  EXPECT_EQ(limit.forExpectedSize(90000), std::chrono::seconds(90));
  EXPECT_EQ(limit.forExpectedSize(90001), std::chrono::seconds(91));
  // The largest size gives about 9.2e15 seconds, more than 64-bit nanoseconds can hold, so the
  // result must stay large and not wrap round.
  EXPECT_GT(limit.forExpectedSize(std::numeric_limits<std::int64_t>::max()), std::chrono::hours(24 * 365));
}

TEST_F(DownloadTaskTest, AServerSendingAByteASecondFailsTheDownloadAtItsTimeLimit) {
  // At one byte a second the whole body would take ten minutes, far beyond the limit set below.
  LoopbackAnswer drip = LoopbackAnswer::ok(std::string(600, 'x'), "application/octet-stream");
  drip.dripInterval = std::chrono::seconds(1);  // some byte always moves: no idle time-out
  server.answer("GET", "/file", drip);
  writeTarget("old");
  auto task = download("/file");
  task->setExpectedSize(600);
  task->setTimeLimit({std::chrono::milliseconds(1500), 1000});  // 600 bytes take the floor
  run({task});
  EXPECT_EQ(task->status(), Status::Failed);
  ASSERT_TRUE(task->error());
  EXPECT_EQ(task->error()->code, HXURLError::TimedOut);
  // A wait for a session also ends in TimedOut, so the text is checked to show that the limit on
  // the whole download was what ended it.
  EXPECT_NE(task->error()->description().find("longer than 1500 ms"), std::string::npos)
      << task->error()->description();
  EXPECT_FALSE(task->didUpdateTargetFile());
  // The bytes received before the limit never reach the target.
  EXPECT_EQ(contentOf(target), "old");
}

TEST_F(DownloadTaskTest, ExternalImagesOfASynchronisationGetNoCredentials) {
  // `server` is the backend; the data set's "externalimages" may name any other host.
  api->setUseFixedBackendUrl(false);
  api->setCurrentBaseUrl(server.baseUrl());
  api->setAccessToken("access");
  LoopbackServer imageHost;
  server.answer("GET", "/icon.png", LoopbackAnswer::ok("backend"));
  imageHost.answer("GET", "/photo.jpg", LoopbackAnswer::ok("elsewhere"));
  auto fromBackend = download("/icon.png");
  // Built by hand because download() takes its URLs from the backend server only.
  auto fromImageHost = HXDataSetUrlDownloadTask::newWithOwner(
      owner, imageHost.url("/photo.jpg"), (folder / "photo").string(), std::nullopt, std::nullopt);
  run({fromBackend, fromImageHost});
  // Cleared before the checks, so a test that stops early does not leave the token set.
  api->setAccessToken("");

  EXPECT_EQ(fromImageHost->status(), Status::Finished);
  EXPECT_EQ(contentOf(folder / "photo"), "elsewhere");
  const auto external = imageHost.requests().at(0);
  EXPECT_FALSE(external.header("Corvella-Session-Token"));
  EXPECT_FALSE(external.header("Authorization"));
  const auto own = server.requests().at(0);
  // The backend's request carries both headers, which shows that credentials were available and
  // were left out above because of the host.
  EXPECT_EQ(own.header("Corvella-Session-Token"), "session");
  EXPECT_EQ(own.header("Authorization"), "Bearer access");
}

}  // namespace
}  // namespace corvella::testing
