/*
 * Checks how operating system flags become a reachability status, and how a manager reports that
 * status to a block and through the notification center. The fixture puts a fake source under the
 * manager, so a test sets flags or fires a change by hand and then runs the main loop until the
 * expected reports have arrived. Reports are queued for the main thread, so the recorded lists
 * mean nothing until that loop has run, while the manager's own status can be read as soon as
 * monitoring starts. The last two tests use the shared manager and a manager for the loopback
 * address instead.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Private/testing/HXTestHooks.h"
#include "Public/data/network/HXNetworkReachabilityManager.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/notification_center.h"
#include "tests/support/fake_reachability.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

using namespace corvella;

namespace {

namespace platform = corvella::platform;
namespace flags = corvella::platform::reach_flags;
using corvella::testing::FakeReachability;

TEST(NetworkReachabilityStatus, FollowsTheFlagsOfTheOperatingSystem) {
  struct Case {
    std::uint32_t flags;
    HXNetworkReachabilityStatus status;
  };
  // Without Reachable the other flags count for nothing, so IsWWAN alone is not reachable. With
  // ConnectionRequired, the network counts only if ConnectionOnTraffic or ConnectionOnDemand is
  // set and InterventionRequired is not. IsWWAN then merely picks mobile data over WiFi.
  const Case cases[] = {
      {0, HXNetworkReachabilityStatusNotReachable},
      {flags::IsWWAN, HXNetworkReachabilityStatusNotReachable},
      {flags::Reachable, HXNetworkReachabilityStatusReachableViaWiFi},
      {flags::Reachable | flags::IsWWAN, HXNetworkReachabilityStatusReachableViaWWAN},
      // A connection is needed and nothing makes it by itself.
      {flags::Reachable | flags::ConnectionRequired, HXNetworkReachabilityStatusNotReachable},
      {flags::Reachable | flags::ConnectionRequired | flags::ConnectionOnTraffic,
       HXNetworkReachabilityStatusReachableViaWiFi},
      {flags::Reachable | flags::ConnectionRequired | flags::ConnectionOnDemand,
       HXNetworkReachabilityStatusReachableViaWiFi},
      {flags::Reachable | flags::ConnectionRequired | flags::ConnectionOnDemand | flags::IsWWAN,
       HXNetworkReachabilityStatusReachableViaWWAN},
      // ... unless the user must step in.
      {flags::Reachable | flags::ConnectionRequired | flags::ConnectionOnDemand | flags::InterventionRequired,
       HXNetworkReachabilityStatusNotReachable},
      // Without the need for a connection, the other flags do not matter.
      {flags::Reachable | flags::InterventionRequired, HXNetworkReachabilityStatusReachableViaWiFi},
  };
  // A wrong row does not end the loop, and the printed flags tell which row it was.
  for (const auto& c : cases)
    EXPECT_EQ(HXNetworkReachabilityManager::statusForFlags(c.flags), c.status) << "flags " << c.flags;
}

TEST(NetworkReachabilityStatus, TextsComeFromTheApplicationsTableOrStayAsTheyAre) {
  corvella::testing::TestEnvironment env;
  // 7 is outside the named statuses and gives the same text as -1.
  const std::pair<HXNetworkReachabilityStatus, const char*> cases[] = {{-1, "Unknown"},
                                                                       {0, "Not Reachable"},
                                                                       {1, "Reachable via mobile data"},
                                                                       {2, "Reachable via a local network"},
                                                                       {7, "Unknown"}};
  for (auto [status, text] : cases) EXPECT_EQ(HXStringFromNetworkReachabilityStatus(status), text);

  // The table is written after the first lookups and must still take effect on the next one. Its
  // keys are the English texts, and a text without an entry, such as "Not Reachable", comes back
  // unchanged.
  env.root().write("app/HXNetworking.json", R"({"Reachable via a local network": "Lokalt netværk"})");
  EXPECT_EQ(HXStringFromNetworkReachabilityStatus(2), "Lokalt netværk");
  EXPECT_EQ(HXStringFromNetworkReachabilityStatus(0), "Not Reachable");
}

// Member order matters here. The source must exist before the manager built on it, and token_
// comes last so that the lists its callback writes to are built before the observer is registered
// and destroyed after the token.
class ReachabilityManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_->setReachabilityStatusChangeBlock([this](HXNetworkReachabilityStatus status) {
      blockStatuses_.push_back(status);
      if (!platform::isMainThread()) ++offMain_;
    });
  }

  // Waits until `count` notifications have arrived, then until nothing else is pending.
  bool waitForNotifications(std::size_t count) {
    // The condition is "at least count", so it cannot notice surplus reports. Settling afterwards
    // lets them arrive, and the exact comparisons in the tests then catch them.
    bool arrived = platform_.runMainUntil([&] { return notified_.size() >= count; });
    platform_.settle();
    return arrived;
  }

  corvella::testing::TestEnvironment env_;
  corvella::testing::TestPlatform platform_;
  // Reachable alone maps to WiFi, so a test that leaves the flags as they are gets 2 as its first
  // report.
  std::shared_ptr<FakeReachability> source_ = std::make_shared<FakeReachability>(flags::Reachable);
  std::shared_ptr<HXNetworkReachabilityManager> manager_ =
      HXNetworkReachabilityManager::initWithReachability(source_);
  std::vector<HXNetworkReachabilityStatus> blockStatuses_;
  std::vector<HXNetworkReachabilityStatus> notified_;
  // Counts block calls off the main thread, and notifications that came off the main thread or
  // named a sender.
  int offMain_ = 0;
  platform::ObserverToken token_ = platform::NotificationCenter::defaultCenter().addObserver(
      HXNetworkingReachabilityDidChangeNotification, [this](const platform::Notification& n) {
        if (!platform::isMainThread() || n.sender) ++offMain_;
        auto status = n.get<std::int64_t>(HXNetworkingReachabilityNotificationStatusItem);
        // -100 is no status, so a notification without the status item shows up as a mismatch
        // instead of going unnoticed.
        notified_.push_back(status ? *status : -100);
      });
};

TEST_F(ReachabilityManagerTest, UnknownAndNotReachableBeforeMonitoringStarts) {
  // The source already holds Reachable, yet the status is unknown: the flags count only once
  // monitoring starts.
  EXPECT_EQ(manager_->networkReachabilityStatus(), HXNetworkReachabilityStatusUnknown);
  EXPECT_FALSE(manager_->isReachable());
  EXPECT_EQ(manager_->localizedNetworkReachabilityStatusString(), "Unknown");
}

TEST_F(ReachabilityManagerTest, StartKnowsTheStatusAtOnceAndReportsTheFirstReadingOnMain) {
  source_->setFlags(flags::Reachable | flags::IsWWAN);
  manager_->startMonitoring();
  // The main loop has not run since the start, so the status must come from startMonitoring itself
  // and not from the queued report.
  EXPECT_EQ(manager_->networkReachabilityStatus(), HXNetworkReachabilityStatusReachableViaWWAN);
  EXPECT_TRUE(manager_->isReachable());
  EXPECT_TRUE(manager_->isReachableViaWWAN());
  EXPECT_FALSE(manager_->isReachableViaWiFi());

  ASSERT_TRUE(waitForNotifications(1));
  EXPECT_EQ(blockStatuses_, std::vector<HXNetworkReachabilityStatus>{1});
  EXPECT_EQ(notified_, std::vector<HXNetworkReachabilityStatus>{1});
  EXPECT_EQ(offMain_, 0);  // block and notification on main, with no sender
}

TEST_F(ReachabilityManagerTest, EveryChangeCallIsReportedOnMainAlsoWithoutAChangeOfStatus) {
  manager_->startMonitoring();
  ASSERT_TRUE(waitForNotifications(1));
  // The system calls back from a thread of its own.
  std::thread([&] {
    // The main thread is blocked in join while these calls run. A change call that waited for its
    // report to be handled on main would therefore never return.
    source_->change(0);
    source_->change(flags::Reachable);
    source_->change(flags::Reachable);
  }).join();
  ASSERT_TRUE(waitForNotifications(4));
  // One report for the start and three for the change calls. The last call repeats the flags and
  // is still reported, hence the second 2 in a row at the end.
  EXPECT_EQ(notified_, (std::vector<HXNetworkReachabilityStatus>{2, 0, 2, 2}));
  EXPECT_EQ(blockStatuses_, notified_);
  EXPECT_EQ(manager_->networkReachabilityStatus(), HXNetworkReachabilityStatusReachableViaWiFi);
  EXPECT_EQ(offMain_, 0);
}

TEST_F(ReachabilityManagerTest, StartingTwiceKeepsOneRegistrationAndReportsEachStart) {
  manager_->startMonitoring();
  manager_->startMonitoring();
  ASSERT_TRUE(waitForNotifications(2));
  // The second start reaches the source again, so this count alone does not show that the first
  // registration was replaced.
  EXPECT_EQ(source_->startCount(), 2);
  EXPECT_TRUE(source_->running());
  EXPECT_EQ(notified_.size(), 2u);

  // With two registrations this single change would take the count from 2 to 4 instead of 3.
  source_->fire();
  ASSERT_TRUE(waitForNotifications(3));
  EXPECT_EQ(notified_.size(), 3u);  // one registration: one report per change call
}

TEST_F(ReachabilityManagerTest, StopEndsTheReports) {
  manager_->startMonitoring();
  ASSERT_TRUE(waitForNotifications(1));
  manager_->stopMonitoring();
  EXPECT_FALSE(source_->running());
  // A stopped source has nothing to call, which fire tells by giving false.
  EXPECT_FALSE(source_->fire());
  platform_.settle();
  EXPECT_EQ(notified_.size(), 1u);
}

TEST_F(ReachabilityManagerTest, FlagsThatCannotBeReadLeaveTheStatusUnknown) {
  // nullopt means the flags cannot be read, unlike 0, which reads as not reachable. Not even the
  // first report is sent then.
  source_->setFlags(std::nullopt);
  manager_->startMonitoring();
  platform_.settle();
  EXPECT_EQ(manager_->networkReachabilityStatus(), HXNetworkReachabilityStatusUnknown);
  EXPECT_TRUE(notified_.empty());
}

TEST_F(ReachabilityManagerTest, AReleasedManagerStopsAndItsPendingReportsAreDropped) {
  manager_->startMonitoring();
  source_->fire();  // queued for main
  // The first reading and the fired change are both still queued, because the main loop has not
  // run. The queued reports must neither keep the manager alive nor reach the observer once it is
  // gone.
  manager_.reset();
  EXPECT_FALSE(source_->running());
  platform_.settle();
  EXPECT_TRUE(notified_.empty());
}

TEST_F(ReachabilityManagerTest, TheStatusCanBeReadFromAnyThreadWhileReportsArrive) {
  manager_->startMonitoring();
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) (void)manager_->isReachable();
  });
  // Even rounds clear the flags and odd ones set Reachable, so the status flips on every call
  // while the reader polls. With the first reading, 20 changes make the 21 reports waited for.
  for (int i = 0; i < 20; ++i) source_->change(i % 2 ? flags::Reachable : 0);
  bool arrived = waitForNotifications(21);
  // The result of the wait is checked only after the join. An ASSERT before it could leave the
  // test with the thread still joinable, and destroying such a thread ends the process.
  done = true;
  reader.join();
  EXPECT_TRUE(arrived);
}

TEST_F(ReachabilityManagerTest, WithoutASourceNothingIsReported) {
  // The fixture's observer is not tied to one manager, so notified_ would show reports from this
  // one too.
  auto manager = HXNetworkReachabilityManager::initWithReachability(nullptr);
  manager->startMonitoring();
  manager->stopMonitoring();
  platform_.settle();
  EXPECT_EQ(manager->networkReachabilityStatus(), HXNetworkReachabilityStatusUnknown);
  EXPECT_TRUE(notified_.empty());
}

TEST_F(ReachabilityManagerTest, TheSharedManagerWatchesTheDefaultSource) {
  platform::setDefaultReachabilitySource(source_);
  // The reset comes after the new default is set, so that the next sharedManager call makes a
  // manager on this source instead of giving one made earlier.
  resetSharedReachabilityManagerForTesting();
  auto shared = HXNetworkReachabilityManager::sharedManager();
  EXPECT_EQ(shared, HXNetworkReachabilityManager::sharedManager());
  shared->startMonitoring();
  EXPECT_TRUE(source_->running());
  resetSharedReachabilityManagerForTesting();
  EXPECT_FALSE(source_->running());
  // The default source outlasts the test, so it is cleared to keep this fixture's source out of
  // later ones.
  platform::setDefaultReachabilitySource(nullptr);
  platform_.settle();
}

TEST_F(ReachabilityManagerTest, AManagerForThisMachinesAddressFindsItReachable) {
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  // The loopback address belongs to the machine itself, so the result does not depend on an
  // outside network.
  inet_pton(AF_INET, "127.0.0.1", &loopback.sin_addr);
  auto manager = HXNetworkReachabilityManager::managerForAddress(reinterpret_cast<const sockaddr&>(loopback));
  manager->startMonitoring();
  EXPECT_EQ(manager->networkReachabilityStatus(), HXNetworkReachabilityStatusReachableViaWiFi);
  ASSERT_TRUE(waitForNotifications(1));
  // The fixture's block is set on manager_ only, so this manager is heard through the notification
  // alone.
  EXPECT_EQ(notified_, std::vector<HXNetworkReachabilityStatus>{2});
  manager->stopMonitoring();
}

}  // namespace
