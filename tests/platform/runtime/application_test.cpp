/*
 * Checks the one shared Application object: its life-cycle calls set a state and post
 * notifications, it reports facts about the program and machine, and it opens addresses. The
 * fixture puts a test environment and a test platform around it. Observers count deliveries by
 * thread, and the main queue is drained by hand, so a test can tell a delivery made during the
 * call from one that waits for main.
 */
#include "platform/runtime/application.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::platform {
namespace {

class ApplicationTest : public ::testing::Test {
 protected:
  testing::TestEnvironment env_;
  testing::TestPlatform platform_;
  // Initialised last, when the environment and the platform are already in place.
  Application& app_ = Application::shared();
};

TEST_F(ApplicationTest, LifeCycleEventsSetTheStateAndReachObserversOnMain) {
  struct Event {
    void (Application::*call)();
    const char* name;
    ApplicationState state;
  };
  // The order counts: the memory warning is expected to find and leave the Active state that the
  // foreground event set before it.
  const Event events[] = {
      {&Application::didEnterBackground, kApplicationDidEnterBackgroundNotification,
       ApplicationState::Background},
      {&Application::willEnterForeground, kApplicationWillEnterForegroundNotification,
       ApplicationState::Active},
      {&Application::didReceiveMemoryWarning, kApplicationDidReceiveMemoryWarningNotification,
       ApplicationState::Active},
  };
  for (const auto& event : events) {
    int onMain = 0, elsewhere = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(
        event.name, [&](const Notification&) { ++(isMainThread() ? onMain : elsewhere); });
    // Called on main: delivered before the call returns.
    std::invoke(event.call, app_);
    EXPECT_EQ(onMain, 1) << event.name;
    EXPECT_EQ(app_.state(), event.state) << event.name;
    // Called on another thread: delivered on main, in a later turn.
    std::thread([&] { std::invoke(event.call, app_); }).join();
    // The thread has been joined, so its call is over; a count still at 1 shows that the
    // notification is waiting for main.
    EXPECT_EQ(onMain, 1) << event.name;
    platform_.drainMain();
    EXPECT_EQ(onMain, 2) << event.name;
    EXPECT_EQ(elsewhere, 0) << event.name;
  }
}

TEST_F(ApplicationTest, InfoDefaultsToTheProgramAndMachineAndCanBeSet) {
  // Kept for the last check: given below leaves osName untouched, and it must still read as this
  // default.
  AppInfo info = app_.info();
  EXPECT_EQ(info.bundleIdentifier, executablePath().filename().string());
  EXPECT_FALSE(info.deviceModel.empty());
  EXPECT_FALSE(info.osName.empty());
  EXPECT_FALSE(info.osVersion.empty());

  AppInfo given;
  given.bundleIdentifier = "com.example.app";
  given.appName = "Example";
  app_.setInfo(given);
  EXPECT_EQ(app_.info().bundleIdentifier, "com.example.app");
  EXPECT_EQ(app_.info().appName, "Example");
  EXPECT_EQ(app_.info().osName, info.osName);  // what was not given keeps its default
}

TEST_F(ApplicationTest, OpensAddressesThroughTheApplicationsHandler) {
  // No handler is set yet, so the address turns up in the log instead.
  app_.openUrl("https://example.test/");
  EXPECT_TRUE(platform_.logContains("https://example.test/"));
  std::string opened;
  app_.setOpenUrlHandler([&](const std::string& url) { opened = url; });
  app_.openUrl("https://example.test/x");
  EXPECT_EQ(opened, "https://example.test/x");
}

}  // namespace
}  // namespace corvella::platform
