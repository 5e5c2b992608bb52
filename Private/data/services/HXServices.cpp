/*
 * Keeps one process-wide, immutable services object behind a mutex. install() swaps in a whole new
 * object and current() hands out a shared snapshot. The other getters take one snapshot and run
 * its callback after the lock is released, so a callback may itself call current().
 */
#include "Private/data/services/HXServices.h"

#include "Public/data/base/HXLanguageStore.h"
#include "platform/foundation/mutex.h"

namespace corvella {

namespace {

platform::Mutex installedMutex;  // the installed services (installed())

// The reference may be used only while the lock is held; callers copy the pointer out before
// releasing it.
std::shared_ptr<const HXServices>& installed() CORVELLA_REQUIRES(installedMutex) {
  static std::shared_ptr<const HXServices> services = std::make_shared<const HXServices>();
  return services;
}

}  // namespace

std::shared_ptr<const HXServices> HXServices::current() {
  platform::MutexLock lock(installedMutex);
  return installed();
}

void HXServices::install(HXServices services) {
  auto next = std::make_shared<const HXServices>(std::move(services));
  platform::MutexLock lock(installedMutex);
  // After the swap, next owns the old object. It was declared before the lock, so it is released
  // after unlocking, and destructors run then may use this class.
  installed().swap(next);
}

void HXServices::reset() { install(HXServices()); }

std::optional<std::string> HXServices::currentAPIKey() {
  auto services = current();
  return services->entryClass.apiKey ? services->entryClass.apiKey() : std::nullopt;
}

std::optional<std::string> HXServices::currentGoogleAPIKey() {
  auto services = current();
  return services->entryClass.googleApiKey ? services->entryClass.googleApiKey() : std::nullopt;
}

std::string HXServices::currentLanguage() {
  auto services = current();
  // The stored language is asked only when no callback is installed; a callback answering nullopt
  // leads straight to "en".
  auto language = services->entryClass.language ? services->entryClass.language() : cr_getLanguage();
  return language.value_or("en");
}

bool HXServices::currentOfflineMode() {
  auto services = current();
  return services->entryClass.offlineMode && services->entryClass.offlineMode();
}

}  // namespace corvella
