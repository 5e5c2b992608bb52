// One content synchronisation run with parts the test answers by hand: the order of the
// stages, the single completion on the main thread and its error, the cancel test at each
// report (key changed, network lost with and without offline content), a part that never
// reports, and reports that come twice or after the end.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "Private/data/providers/HXContentSyncRun.h"
#include "platform/dispatch/main_loop.h"
#include "tests/data/providers/sync_error_list.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

using SyncRun = HXContentSyncRun;

// The parts by name, each holding its report until the test answers it.
struct HeldParts {
  // A report stays here after it is answered, so a test can call the same one twice, as when a
  // part reports late or again.
  std::map<std::string, SyncRun::Report> reports;
  std::vector<std::string> started;

  // The closures keep a pointer to this object, so it must outlive the run and stay at its
  // address. Assigning a fresh HeldParts over it, as the cancel test does, keeps the address and
  // only empties the containers.
  SyncRun::Parts parts() {
    SyncRun::Parts parts;
    auto hold = [this](const std::string& name) {
      return [this, name](SyncRun::Report report) {
        // No lock guards these two containers. In the test with several threads all seven parts
        // have started before the first thread exists, so the threads only read the map.
        started.push_back(name);
        reports[name] = std::move(report);
      };
    };
    parts.dataSet = hold("data set");
    parts.solution = hold("solution");
    parts.defaultLocationSource = hold("locations");
    parts.categories = hold("categories");
    parts.appData = hold("app data");
    parts.userRoles = hold("user roles");
    parts.routeNetwork = hold("route network");
    return parts;
  }
  // at() throws for a part that has not started, so a test that answers too early fails instead of
  // passing unnoticed. The report may start the next stage inside this call and so insert into the
  // map; std::map keeps references to its elements valid on insertion.
  void answer(const std::string& name, std::optional<HXError> error = std::nullopt) {
    reports.at(name)(std::move(error));
  }
};

// The order counts: the first test compares it with the order in which the parts were started.
const std::vector<std::string> kLastStage = {"locations", "categories", "app data", "user roles",
                                             "route network"};

class ContentSyncRunTest : public ::testing::Test {
 protected:
  // Several tests drop the returned pointer and still expect the completion, so a run must not
  // depend on its caller to keep it alive.
  std::shared_ptr<SyncRun> start(bool offlineContentAtStart = false) {
    SyncRun::Environment environment;
    // Both questions may come from whichever thread reports a part, hence the lock in each.
    environment.currentAPIKey = [this] {
      std::lock_guard lock(mutex);
      return currentKey;
    };
    environment.networkReachable = [this] {
      std::lock_guard lock(mutex);
      return reachable;
    };
    // The run starts with the same text as the initial currentKey, so the cancel test finds no key
    // change until a test assigns another one.
    return SyncRun::start("key", offlineContentAtStart, held.parts(), environment,
                          [this](std::optional<HXError> error) {
                            EXPECT_TRUE(platform::isMainThread());
                            // No lock is needed because the completion runs on the main thread,
                            // which the line above checks, and the tests read the results there.
                            results.push_back(std::move(error));
                          });
  }
  void answerAll(const std::vector<std::string>& names) {
    for (const auto& name : names) held.answer(name);
  }

  // Declared first and so destroyed last, after the parts and results that queued work could still
  // refer to.
  TestPlatform platform;
  HeldParts held;
  std::mutex mutex;
  std::optional<std::string> currentKey = "key";
  bool reachable = true;
  // One entry for each completion call: the size shows how often the application was told, and an
  // empty optional means success.
  std::vector<std::optional<HXError>> results;
};

TEST_F(ContentSyncRunTest, StagesRunInOrderAndTheCompletionRunsOnceOnMainAfterTheSixthBit) {
  auto run = start();
  EXPECT_EQ(held.started, std::vector<std::string>{"data set"});
  held.answer("data set");
  EXPECT_EQ(held.started, (std::vector<std::string>{"data set", "solution"}));
  held.answer("solution");
  // One data set, one solution and the five parts of the last stage, which start together without
  // waiting for each other.
  EXPECT_EQ(held.started.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(held.started.begin() + 2, held.started.end()), kLastStage);

  // Four of the five leave one bit of the mask unset, so even a drained main queue must deliver
  // nothing.
  answerAll({"locations", "categories", "app data", "user roles"});
  platform.drainMain();
  EXPECT_TRUE(results.empty());
  held.answer("route network");
  EXPECT_TRUE(results.empty()) << "the completion is queued, not called on the reporting thread";
  platform.drainMain();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0]);
  EXPECT_EQ(run->mask(), SyncRun::kAllParts);
}

TEST_F(ContentSyncRunTest, ErrorsOfAnyStageAreCollectedInArrivalOrderWithoutStoppingTheRun) {
  start();
  held.answer("data set", HXSDKError(HXErrorCode::HTTPError));
  held.answer("solution", HXSDKError(HXErrorCode::SolutionNotLoaded));
  // App data is answered before the locations, so the expected list below follows arrival and not
  // the order of starting.
  held.answer("app data", HXSDKError(HXErrorCode::AppDataNotLoaded));
  answerAll({"locations", "categories", "user roles", "route network"});
  platform.drainMain();
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0]);
  // The completion gets a single error; what the parts reported lies beneath it as underlying
  // errors.
  EXPECT_EQ(results[0]->code, HXErrorCode::DataLoadingFailed);
  EXPECT_EQ(underlyingCodes(*results[0]),
            (std::vector<std::int64_t>{HXErrorCode::HTTPError, HXErrorCode::SolutionNotLoaded,
                                       HXErrorCode::AppDataNotLoaded}));
}

TEST_F(ContentSyncRunTest, TheCancelTestAtAReport) {
  struct Case {
    std::string name;
    bool reachable;
    bool keyChanged;
    bool offlineContentAtStart;
    bool cancelled;
    std::vector<std::int64_t> codes;  // of the 101610; empty: the run is not cancelled
    std::string info;
  };
  const std::string connectivity =
      "Synchronization was cancelled because of connectivity loss, and no offline content was available.";
  // The data set's error is recorded before the conditions change, so a cancelled run lists it
  // first and its own cancellation last. The last case meets both conditions: offline content
  // excuses the lost network but not the changed key.
  const std::vector<Case> cases = {
      {"unreachable, no offline content", false, false, false, true, {101300, 101600}, connectivity},
      {"unreachable, offline content", false, false, true, false, {}, ""},
      {"key changed",
       true,
       true,
       false,
       true,
       {101300, 101600},
       "Synchronization was cancelled because the API key changed."},
      {"key changed while unreachable with offline content",
       false,
       true,
       true,
       true,
       {101300, 101600},
       "Synchronization was cancelled because the API key changed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so parts, results, key and network must be back at their
    // starting values before the next run begins.
    held = HeldParts();
    results.clear();
    currentKey = "key";
    reachable = true;
    auto run = start(c.offlineContentAtStart);
    // Answered while key and network are still good, so this report passes the cancel test, its
    // error is kept and the solution starts.
    held.answer("data set", HXSDKError(HXErrorCode::HTTPError));
    // The change falls between two reports and has no effect by itself; the solution's report is
    // what makes the run look.
    reachable = c.reachable;
    if (c.keyChanged) currentKey = "other";
    // The part reporting at the cancel is not recorded.
    held.answer("solution", HXSDKError(HXErrorCode::SolutionNotLoaded));
    platform.drainMain();
    if (!c.cancelled) {
      // Offline content lets the run go on: the last stage has started, and the completion waits
      // for its five reports.
      EXPECT_TRUE(results.empty());
      EXPECT_EQ(held.started.size(), 7u);
      answerAll(kLastStage);
      platform.drainMain();
      ASSERT_EQ(results.size(), 1u);
      ASSERT_TRUE(results[0]);
      EXPECT_EQ(underlyingCodes(*results[0]),
                (std::vector<std::int64_t>{HXErrorCode::HTTPError, HXErrorCode::SolutionNotLoaded}));
      continue;
    }
    EXPECT_EQ(held.started.size(), 2u) << "no later stage starts after a cancel";
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0]);
    EXPECT_EQ(results[0]->code, HXErrorCode::DataLoadingFailed);
    EXPECT_EQ(underlyingCodes(*results[0]), c.codes);
    EXPECT_EQ(lastUnderlyingInfo(*results[0]), c.info);
  }
}

// With no part error to pass on, the cancellation alone must still make the result an error, or
// the application would take the run for a success.
TEST_F(ContentSyncRunTest, AKeyChangeWithNoErrorsYetStillEndsWithTheCancellation) {
  start();
  currentKey = "other";
  held.answer("data set");
  platform.drainMain();
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0]);
  EXPECT_EQ(underlyingCodes(*results[0]), std::vector<std::int64_t>{HXErrorCode::SynchronisationCancelled});
}

TEST_F(ContentSyncRunTest, APartThatNeverReportsEndsTheRunAfterTheLimitSinceTheLastReport) {
  auto run = start();
  answerAll({"data set", "solution", "locations", "categories", "app data", "user roles"});
  // The clock stands still while the six parts answer, so the limit counts from the last of them.
  // One second short of it nothing may happen; the next second reaches it exactly.
  platform.advance(SyncRun::kPartLimit - std::chrono::seconds(1));
  EXPECT_TRUE(results.empty());
  platform.advance(std::chrono::seconds(1));
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0]);
  EXPECT_EQ(underlyingCodes(*results[0]), std::vector<std::int64_t>{HXErrorCode::SynchronisationCancelled});
  EXPECT_EQ(lastUnderlyingInfo(*results[0]),
            "Synchronization was ended because the route network did not report in time.");

  // The late part is still counted; the application hears nothing more.
  held.answer("route network", HXSDKError(HXErrorCode::RouteNetworkNotLoaded));
  // A second full limit passes, to show that neither the late report nor another timeout calls the
  // completion again.
  platform.advance(SyncRun::kPartLimit);
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(run->mask(), SyncRun::kAllParts);
}

TEST_F(ContentSyncRunTest, AReportThatComesTwiceCountsOnceAndEmptyPartsReportAtOnce) {
  SyncRun::Environment environment{[] { return std::optional<std::string>("key"); }, [] { return true; }};
  // Only the categories get a function. The six empty parts count as reported at once, so the run
  // reaches its last stage inside start().
  SyncRun::Parts parts;
  SyncRun::Report categories;
  parts.categories = [&](SyncRun::Report report) { categories = std::move(report); };
  auto run = SyncRun::start("key", false, parts, environment,
                            [this](std::optional<HXError> error) { results.push_back(std::move(error)); });
  ASSERT_TRUE(categories);
  EXPECT_EQ(run->mask(), SyncRun::kAllParts & ~SyncRun::kCategoriesBit);
  // The solution's bit is already set, so partDone returns false and drops the error that comes
  // with it.
  EXPECT_TRUE(run->partDone(SyncRun::kSolutionBit, HXSDKError(HXErrorCode::SolutionNotLoaded)) == false);
  categories(std::nullopt);
  // This comes after the completing report but before the main queue is drained, so it also shows
  // that a queued result can no longer change.
  categories(HXSDKError(HXErrorCode::CategoriesNotLoaded));
  platform.drainMain();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0]) << "neither repeated report added an error";
}

TEST_F(ContentSyncRunTest, PartsReportingFromSeveralThreadsCompleteOnce) {
  start();
  held.answer("data set");
  held.answer("solution");
  std::vector<std::thread> threads;
  // The name is captured by value because the threads outlive the loop's iterations.
  for (const auto& name : kLastStage) threads.emplace_back([this, name] { held.answer(name); });
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(platform.runMainUntil([this] { return !results.empty(); }));
  // Waiting stops at the first result; draining once more gives a second completion the chance to
  // show itself.
  platform.drainMain();
  EXPECT_EQ(results.size(), 1u);
}

}  // namespace
}  // namespace corvella::testing
