#pragma once
// The content language of the SDK and the solution's languages, kept in the user
// defaults between runs.
//
// These are free functions: any code may call them and they keep no state of their own
// besides the user defaults ("cr-language", "cr-default-language",
// "cr-available-languages"). They run on the caller's thread. A change of the current
// language is announced with kNotificationCorvellaLanguageChanged (no object, no user
// info), which always reaches its observers on the main thread in a later turn, after
// the changing call has returned.
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/export.h"

namespace corvella {

// "kNotificationCorvellaLanguageChanged"
CORVELLA_EXPORT extern const char* const kNotificationCorvellaLanguageChanged;

// Stores `code` as the current language (nullopt removes it) when it differs from the
// stored one; nothing stored counts as different. Answers whether it changed; only a
// change is announced.
CORVELLA_EXPORT bool cr_setLanguage(const std::optional<std::string>& code);
CORVELLA_EXPORT std::optional<std::string> cr_getLanguage();

// The solution's default language (nullopt removes it).
CORVELLA_EXPORT void cr_setDefaultLanguage(const std::optional<std::string>& code);
CORVELLA_EXPORT std::optional<std::string> cr_getDefaultLanguage();

// The solution's languages (nullopt removes them). Reading gives nullopt unless an array
// of texts is stored.
CORVELLA_EXPORT void cr_setAvailableLanguages(const std::optional<std::vector<std::string>>& codes);
CORVELLA_EXPORT std::optional<std::vector<std::string>> cr_getAvailableLanguages();

// Whether the stored available languages contain `code`; false when none are stored.
CORVELLA_EXPORT bool cr_isLanguageAvailable(const std::string& code);

// cr_setLanguage with the stored default language, announced when that changes the
// current one.
CORVELLA_EXPORT void cr_switchToDefaultLanguage();

}  // namespace corvella
