/*
 * Keeps the one notification centre the application installed and forwards requests to it, or
 * reports an error through the completion when there is none.
 */
#include "platform/runtime/user_notifications.h"

#include "platform/foundation/guarded.h"
#include "platform/net/http.h"

namespace corvella::platform {

const char* const UserNotificationErrorDomain = "UserNotificationErrorDomain";

namespace {
// Allocated once and not destroyed, so it can still be reached while static objects are torn down
// at exit.
Guarded<std::shared_ptr<UserNotificationCenter>>& installedCenter() {
  static auto* center = new Guarded<std::shared_ptr<UserNotificationCenter>>();  // lives for the process
  return *center;
}
}  // namespace

void setUserNotificationCenter(std::shared_ptr<UserNotificationCenter> center) {
  installedCenter().set(std::move(center));
}

std::shared_ptr<UserNotificationCenter> userNotificationCenter() { return installedCenter().get(); }

void addUserNotificationRequest(const UserNotificationRequest& request,
                                UserNotificationCenter::AddCompletion completion) {
  // The local shared_ptr keeps the centre alive during the call, even if another thread installs a
  // different one meanwhile.
  if (auto center = userNotificationCenter())
    return center->addNotificationRequest(request, std::move(completion));
  if (completion) {
    completion(HXError(UserNotificationErrorDomain, kUserNotificationCenterMissing,
                       {{HXErrorDescriptionKey, "no user notification centre is installed"}}));
  }
}

}  // namespace corvella::platform
