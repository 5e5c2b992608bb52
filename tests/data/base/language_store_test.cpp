/*
 * Sets, clears and switches the stored language and checks what ends up in the user defaults and
 * which announcements follow. The fixture observes the language notification and counts its
 * arrivals. Announcements come through the main queue, so a test calls `announced()`, which runs
 * that queue, returns the count and starts again from zero; a check therefore sees only what came
 * since the call before.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Public/data/base/HXLanguageStore.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/notification_center.h"
#include "platform/storage/user_defaults.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

using namespace corvella;

namespace {

using corvella::platform::isMainThread;
using corvella::platform::Notification;
using corvella::platform::NotificationCenter;
using corvella::platform::UserDefaults;

class LanguageStoreTest : public ::testing::Test {
 protected:
  corvella::testing::TestEnvironment env_;
  corvella::testing::TestPlatform platform_;
  int notifications_ = 0;
  // Wider than its name: it also counts a notification that arrives on main with an object or user
  // info, so 0 means that thread and content were both right.
  int offMain_ = 0;
  // Declared after the counters, because members are built in this order and the callback writes
  // to them.
  corvella::platform::ObserverToken token_ = NotificationCenter::defaultCenter().addObserver(
      kNotificationCorvellaLanguageChanged, [this](const Notification& n) {
        ++notifications_;
        if (!isMainThread() || n.object.has_value() || !n.userInfo.empty()) ++offMain_;
      });

  // The notifications that arrive once the main queue has run.
  int announced() {
    platform_.settle();
    // Reading also resets: after two changes the first call gives 2 and the next one 0.
    return std::exchange(notifications_, 0);
  }
};

TEST_F(LanguageStoreTest, TheFirstLanguageIsAlwaysAChangeAnnouncedAfterTheCallReturned) {
  EXPECT_EQ(kNotificationCorvellaLanguageChanged, std::string("kNotificationCorvellaLanguageChanged"));
  EXPECT_EQ(cr_getLanguage(), std::nullopt);
  EXPECT_TRUE(cr_setLanguage("en"));
  EXPECT_EQ(notifications_, 0);  // not before the call has returned, also on main
  EXPECT_EQ(announced(), 1);
  EXPECT_EQ(cr_getLanguage(), "en");
  EXPECT_EQ(offMain_, 0);  // on main, with no object and no user info
}

TEST_F(LanguageStoreTest, SettingTheStoredLanguageAgainChangesNothing) {
  cr_setLanguage("da");
  // Takes the announcement of the first "da" out of the count, which would otherwise appear as 1
  // in the check for no change.
  announced();
  EXPECT_FALSE(cr_setLanguage("da"));
  EXPECT_EQ(announced(), 0);
  EXPECT_TRUE(cr_setLanguage("de"));
  EXPECT_EQ(announced(), 1);
  // From another thread the announcement still comes on main.
  std::thread([] { EXPECT_TRUE(cr_setLanguage("fr")); }).join();
  // The thread has been joined, so its announcement is already queued when the main queue runs.
  EXPECT_EQ(announced(), 1);
  EXPECT_EQ(offMain_, 0);
}

TEST_F(LanguageStoreTest, NoLanguageRemovesTheStoredOne) {
  cr_setLanguage("da");
  EXPECT_TRUE(cr_setLanguage(std::nullopt));
  EXPECT_EQ(cr_getLanguage(), std::nullopt);
  EXPECT_FALSE(UserDefaults::standard().contains("cr-language"));
  // Setting and removing are announced one by one, even with no run of the main queue between
  // them.
  EXPECT_EQ(announced(), 2);
}

TEST_F(LanguageStoreTest, AvailableLanguages) {
  EXPECT_FALSE(cr_isLanguageAvailable("en"));  // before any solution was loaded
  EXPECT_EQ(cr_getAvailableLanguages(), std::nullopt);
  cr_setAvailableLanguages(std::vector<std::string>{"en", "da"});
  EXPECT_TRUE(cr_isLanguageAvailable("da"));
  EXPECT_FALSE(cr_isLanguageAvailable("DA"));  // text equality
  EXPECT_EQ(cr_getAvailableLanguages(), (std::vector<std::string>{"en", "da"}));
  cr_setAvailableLanguages(std::nullopt);
  EXPECT_FALSE(cr_isLanguageAvailable("da"));

  // A plain text under the same key reads as no list, not as a list of one.
  UserDefaults::standard().set("cr-available-languages", "en");  // not an array
  EXPECT_EQ(cr_getAvailableLanguages(), std::nullopt);
  EXPECT_FALSE(cr_isLanguageAvailable("en"));
}

TEST_F(LanguageStoreTest, SwitchingToTheDefaultLanguageAnnouncesOnlyAChange) {
  cr_setDefaultLanguage("de");
  EXPECT_EQ(cr_getDefaultLanguage(), "de");
  cr_setLanguage("da");
  // Clears the count, so the 1 below belongs to the switch from "da" to "de" alone. The second
  // switch finds "de" already stored and stays silent.
  announced();

  cr_switchToDefaultLanguage();
  EXPECT_EQ(cr_getLanguage(), "de");
  EXPECT_EQ(announced(), 1);
  cr_switchToDefaultLanguage();
  EXPECT_EQ(announced(), 0);

  cr_setDefaultLanguage(std::nullopt);
  EXPECT_EQ(cr_getDefaultLanguage(), std::nullopt);
}

TEST_F(LanguageStoreTest, TheLanguagesAreKeptInTheUserDefaultsFile) {
  cr_setLanguage("da");
  cr_setDefaultLanguage("en");
  cr_setAvailableLanguages(std::vector<std::string>{"en", "da"});
  // A second object that reads the file itself, so the values must have been written without any
  // explicit save.
  UserDefaults fromDisk(env_.paths().userDefaultsFile());
  EXPECT_EQ(fromDisk.string("cr-language"), "da");
  EXPECT_EQ(fromDisk.string("cr-default-language"), "en");
  EXPECT_EQ(fromDisk.stringArray("cr-available-languages"), (std::vector<std::string>{"en", "da"}));
}

}  // namespace
