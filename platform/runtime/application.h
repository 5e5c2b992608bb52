#pragma once
// The application as the SDK sees it: its identity, its life-cycle state and the
// system events it passes on. The application drives it: it calls
// willEnterForeground(), didEnterBackground() and didReceiveMemoryWarning() when those
// happen, and the matching notifications reach their observers on the main thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/foundation/mutex.h"

namespace corvella::platform {

inline constexpr char kApplicationWillEnterForegroundNotification[] =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr char kApplicationDidEnterBackgroundNotification[] =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr char kApplicationDidReceiveMemoryWarningNotification[] =
    "UIApplicationDidReceiveMemoryWarningNotification";
inline constexpr char kContentSizeCategoryDidChangeNotification[] =
    "UIContentSizeCategoryDidChangeNotification";

enum class ApplicationState { Active, Inactive, Background };

// What a background fetch the application ran brought, for the application to pass on to
// whatever scheduled it.
enum class BackgroundFetchResult { NewData = 0, NoData = 1, Failed = 2 };

// The user's preferred text size, smallest first.
enum class ContentSizeCategory {
  Unspecified,
  ExtraSmall,
  Small,
  Medium,
  Large,
  ExtraLarge,
  ExtraExtraLarge,
  ExtraExtraExtraLarge,
  AccessibilityMedium,
  AccessibilityLarge,
  AccessibilityExtraLarge,
  AccessibilityExtraExtraLarge,
  AccessibilityExtraExtraExtraLarge
};

struct AppInfo {
  enum class Idiom { Phone, Pad, Desktop };

  std::string bundleIdentifier;  // default: the executable's name
  std::string appName;           // default: the executable's name
  std::string appVersion;        // the application's short version text; may stay empty
  std::string deviceModel;       // default: the machine's hardware name (uname)
  std::string osName;            // default: the distribution's name (os-release), else uname
  std::string osVersion;         // default: the distribution's version, else the kernel release
  // The version compared with the phone platform's version thresholds ("11.0").
  std::string osVersionForChecks = "17.0";
  bool screenReaderRunning = false;
  Idiom idiom = Idiom::Desktop;

  // The defaults of this process and machine.
  static AppInfo defaults();
};

class Application {
 public:
  static Application& shared();

  AppInfo info() const;
  // Replaces the application's identity; empty texts keep their default.
  void setInfo(AppInfo info);

  ApplicationState state() const { return state_.load(); }

  // Life-cycle events: each sets the state and posts its notification on the main
  // thread (directly when called there, else queued to the main queue).
  void willEnterForeground();
  void didEnterBackground();
  void didReceiveMemoryWarning();

  ContentSizeCategory preferredContentSizeCategory() const { return contentSize_.load(); }
  // Sets the category and posts kContentSizeCategoryDidChangeNotification on main.
  void setPreferredContentSizeCategory(ContentSizeCategory category);

  // Recorded for the application to read back (it decides about background fetches).
  void setMinimumBackgroundFetchInterval(std::chrono::seconds interval);
  std::chrono::seconds minimumBackgroundFetchInterval() const;

  // Counts how many users want device-orientation notifications.
  void beginGeneratingDeviceOrientationNotifications();
  void endGeneratingDeviceOrientationNotifications();
  int deviceOrientationNotificationUsers() const { return orientationUsers_.load(); }

  // Opens a web address through the application's handler (without one, it is logged).
  void openUrl(const std::string& url);
  void setOpenUrlHandler(std::function<void(const std::string&)> handler);

  // Back to the defaults (tests).
  void reset();

 private:
  Application();
  void postOnMain(const char* name);

  mutable Mutex mutex_;  // info_, openUrlHandler_
  AppInfo info_ CORVELLA_GUARDED_BY(mutex_);
  std::function<void(const std::string&)> openUrlHandler_ CORVELLA_GUARDED_BY(mutex_);
  std::atomic<ApplicationState> state_{ApplicationState::Active};
  std::atomic<ContentSizeCategory> contentSize_{ContentSizeCategory::Large};
  std::atomic<std::int64_t> fetchIntervalSeconds_{0};
  std::atomic<int> orientationUsers_{0};
};

}  // namespace corvella::platform
