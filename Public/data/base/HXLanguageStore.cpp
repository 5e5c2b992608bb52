/*
 * Keeps three language values in the user defaults and announces changes of the current one.
 * Setting the current language compares and stores under one lock, then posts the notification
 * through the main queue. The default and available languages are stored with neither lock nor
 * announcement, and switching to the default goes through the same setter.
 */
#include "Public/data/base/HXLanguageStore.h"

#include <algorithm>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/notification_center.h"
#include "platform/storage/user_defaults.h"

namespace corvella {

using corvella::platform::DispatchQueue;
using corvella::platform::NotificationCenter;
using corvella::platform::UserDefaults;

const char* const kNotificationCorvellaLanguageChanged = "kNotificationCorvellaLanguageChanged";

namespace {

constexpr char kLanguageKey[] = "cr-language";
constexpr char kDefaultLanguageKey[] = "cr-default-language";
constexpr char kAvailableLanguagesKey[] = "cr-available-languages";

// Makes the compare-and-store of the current language one step for concurrent callers.
platform::Mutex languageMutex;  // the stored current language, compared and stored in one step

void storeOrRemove(const char* key, const std::optional<std::string>& value) {
  if (value) {
    UserDefaults::standard().set(key, *value);
  } else {
    UserDefaults::standard().remove(key);
  }
}

}  // namespace

bool cr_setLanguage(const std::optional<std::string>& code) {
  {
    platform::MutexLock lock(languageMutex);
    std::optional<std::string> stored = UserDefaults::standard().string(kLanguageKey);
    // Only two equal texts count as no change. With nothing stored, passing nullopt still goes on,
    // is announced and answers true.
    if (stored && code && *stored == *code) return false;
    storeOrRemove(kLanguageKey, code);
  }
  // Posted once the lock's scope has closed, so an observer that sets the language again does not
  // meet a held mutex.
  DispatchQueue::main().async(
      [] { NotificationCenter::defaultCenter().post(kNotificationCorvellaLanguageChanged); });
  return true;
}

std::optional<std::string> cr_getLanguage() { return UserDefaults::standard().string(kLanguageKey); }

void cr_setDefaultLanguage(const std::optional<std::string>& code) {
  storeOrRemove(kDefaultLanguageKey, code);
}

std::optional<std::string> cr_getDefaultLanguage() {
  return UserDefaults::standard().string(kDefaultLanguageKey);
}

void cr_setAvailableLanguages(const std::optional<std::vector<std::string>>& codes) {
  if (codes) {
    UserDefaults::standard().set(kAvailableLanguagesKey, *codes);
  } else {
    UserDefaults::standard().remove(kAvailableLanguagesKey);
  }
}

std::optional<std::vector<std::string>> cr_getAvailableLanguages() {
  return UserDefaults::standard().stringArray(kAvailableLanguagesKey);
}

bool cr_isLanguageAvailable(const std::string& code) {
  // Read once, so the search and the end test use the same list even if another thread stores a
  // new one.
  auto available = cr_getAvailableLanguages();
  return available && std::find(available->begin(), available->end(), code) != available->end();
}

// With no default stored this passes nullopt, which removes the current language.
void cr_switchToDefaultLanguage() { cr_setLanguage(cr_getDefaultLanguage()); }

}  // namespace corvella
