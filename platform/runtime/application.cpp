/*
 * Holds the process-wide application state and passes its events on as notifications. The identity
 * and the URL handler are guarded by one mutex, while the life-cycle state, text size, fetch
 * interval and orientation count are separate atomics. Event methods store any new state first and
 * then go through postOnMain(), which posts directly or queues to the main thread. Identity
 * defaults come from the executable's name, os-release and uname.
 */
#include "platform/runtime/application.h"

#include <sys/utsname.h>

#include <algorithm>
#include <sstream>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/notification_center.h"
#include "platform/storage/file_system.h"
#include "platform/storage/paths.h"

namespace corvella::platform {

namespace {

// A value of /etc/os-release ("NAME", "VERSION_ID"), without its quotes.
std::string osRelease(std::string_view key) {
  auto text = fsx::readFile("/etc/os-release");
  if (!text) return {};
  std::istringstream lines(*text);
  std::string line;
  std::string prefix = std::string(key) + "=";
  while (std::getline(lines, line)) {
    // Matching at the start of the line, with the "=" included, keeps "NAME" from picking up
    // "PRETTY_NAME=". The first match wins.
    if (!line.starts_with(prefix)) continue;
    std::string value = line.substr(prefix.size());
    // Quotes go only as a matching pair; the size check keeps a single quote character from
    // counting as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

// One loop over member pointers serves the six texts that have a default. appVersion has none, so
// it is left out and may stay empty.
void fillEmpty(AppInfo& info, const AppInfo& defaults) {
  for (auto member : {&AppInfo::bundleIdentifier, &AppInfo::appName, &AppInfo::deviceModel, &AppInfo::osName,
                      &AppInfo::osVersion, &AppInfo::osVersionForChecks}) {
    if ((info.*member).empty()) info.*member = defaults.*member;
  }
}

}  // namespace

AppInfo AppInfo::defaults() {
  AppInfo info;
  std::string program = executablePath().filename().string();
  if (program.empty()) program = "corvella-app";
  info.bundleIdentifier = program;
  info.appName = program;
  // Filled only when uname succeeds, so each use below depends on haveUname.
  struct utsname names;
  bool haveUname = ::uname(&names) == 0;
  info.deviceModel = haveUname ? names.machine : "unknown";
  info.osName = osRelease("NAME");
  if (info.osName.empty()) info.osName = haveUname ? names.sysname : "Linux";
  info.osVersion = osRelease("VERSION_ID");
  if (info.osVersion.empty() && haveUname) info.osVersion = names.release;
  return info;
}

Application& Application::shared() {
  static Application* application = new Application();  // lives for the process
  return *application;
}

Application::Application() : info_(AppInfo::defaults()) {}

AppInfo Application::info() const {
  MutexLock lock(mutex_);
  return info_;
}

void Application::setInfo(AppInfo info) {
  // Done before locking, since defaults() reads a file; mutex_ is then held just for the move.
  fillEmpty(info, AppInfo::defaults());
  MutexLock lock(mutex_);
  info_ = std::move(info);
}

// The queued block captures the pointer, not the text, so `name` must outlive it. The notification
// constants do, having static storage.
void Application::postOnMain(const char* name) {
  if (isMainThread()) {
    NotificationCenter::defaultCenter().post(name);
  } else {
    DispatchQueue::main().async([name] { NotificationCenter::defaultCenter().post(name); });
  }
}

void Application::willEnterForeground() {
  // Stored before posting, so an observer called directly already reads the new state.
  state_ = ApplicationState::Active;
  postOnMain(kApplicationWillEnterForegroundNotification);
}

void Application::didEnterBackground() {
  state_ = ApplicationState::Background;
  postOnMain(kApplicationDidEnterBackgroundNotification);
}

void Application::didReceiveMemoryWarning() { postOnMain(kApplicationDidReceiveMemoryWarningNotification); }

void Application::setPreferredContentSizeCategory(ContentSizeCategory category) {
  contentSize_ = category;
  postOnMain(kContentSizeCategoryDidChangeNotification);
}

void Application::setMinimumBackgroundFetchInterval(std::chrono::seconds interval) {
  fetchIntervalSeconds_ = interval.count();
}

std::chrono::seconds Application::minimumBackgroundFetchInterval() const {
  return std::chrono::seconds(fetchIntervalSeconds_.load());
}

void Application::beginGeneratingDeviceOrientationNotifications() { ++orientationUsers_; }

void Application::endGeneratingDeviceOrientationNotifications() {
  int users = orientationUsers_.load();
  // An end without a begin leaves the count at 0. A failed exchange reloads `users`, so the test
  // runs again on the current count.
  while (users > 0 && !orientationUsers_.compare_exchange_weak(users, users - 1)) {
  }
}

void Application::openUrl(const std::string& url) {
  std::function<void(const std::string&)> handler;
  {
    // The handler is copied under the lock and called after its release, so it may call back into
    // Application, even to replace itself.
    MutexLock lock(mutex_);
    handler = openUrlHandler_;
  }
  if (handler) {
    handler(url);
  } else {
    devLog("Application: no handler to open " + url, LogLevel::Warning);
  }
}

void Application::setOpenUrlHandler(std::function<void(const std::string&)> handler) {
  MutexLock lock(mutex_);
  openUrlHandler_ = std::move(handler);
}

void Application::reset() {
  {
    MutexLock lock(mutex_);
    info_ = AppInfo::defaults();
    openUrlHandler_ = nullptr;
  }
  // These atomics are reset one by one, so another thread may see some old and some new values. No
  // notification is posted.
  state_ = ApplicationState::Active;
  contentSize_ = ContentSizeCategory::Large;
  fetchIntervalSeconds_ = 0;
  orientationUsers_ = 0;
}

}  // namespace corvella::platform
