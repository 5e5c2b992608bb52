#pragma once
// Local notifications shown to the user (not the in-process NotificationCenter). Linux
// has no notification centre the SDK could post to by itself, so the application installs
// its own, an implementation of UserNotificationCenter (a desktop notification service,
// its own window); without one nothing is shown.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/export.h"

namespace corvella::platform {

// The errors of showing notifications; code 1: no notification centre is installed.
CORVELLA_EXPORT extern const char* const UserNotificationErrorDomain;
inline constexpr std::int64_t kUserNotificationCenterMissing = 1;

// What the user may be shown, as flags: the application's badge, a sound, an alert.
enum UserNotificationOptions : unsigned {
  UserNotificationOptionBadge = 1,
  UserNotificationOptionSound = 2,
  UserNotificationOptionAlert = 4,
};

struct CORVELLA_EXPORT UserNotificationContent {
  std::string title;
  std::string body;
  // Values the application reads back when the user opens the notification.
  std::map<std::string, std::string> userInfo;
};

// A notification shown at once (there are no triggers). A request with the identifier of
// one still shown replaces it.
struct CORVELLA_EXPORT UserNotificationRequest {
  std::string identifier;
  UserNotificationContent content;
};

class CORVELLA_EXPORT UserNotificationCenter {
 public:
  using AuthorizationCompletion = std::function<void(bool granted, std::optional<HXError> error)>;
  // No error: the request was added and will be shown.
  using AddCompletion = std::function<void(std::optional<HXError> error)>;

  virtual ~UserNotificationCenter() = default;
  // Asks the user to allow notifications with these options (UserNotificationOptions).
  // The completion is called exactly once, on any thread.
  virtual void requestAuthorization(unsigned options, AuthorizationCompletion completion) = 0;
  // Shows the notification. The completion is called exactly once, on any thread.
  virtual void addNotificationRequest(const UserNotificationRequest& request, AddCompletion completion) = 0;
};

// The application's notification centre; none by default. Safe from any thread.
CORVELLA_EXPORT void setUserNotificationCenter(std::shared_ptr<UserNotificationCenter> center);
CORVELLA_EXPORT std::shared_ptr<UserNotificationCenter> userNotificationCenter();

// Shows a notification through the installed centre; without one the completion gets
// kUserNotificationCenterMissing at once, on the calling thread.
CORVELLA_EXPORT void addUserNotificationRequest(const UserNotificationRequest& request,
                                                UserNotificationCenter::AddCompletion completion);

}  // namespace corvella::platform
