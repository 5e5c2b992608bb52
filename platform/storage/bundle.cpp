/*
 * Finds resource bundles and reads files and translated texts from them. A bundle lookup tries the
 * registered overrides first and otherwise builds a new Bundle from the application's or the SDK's
 * paths. localizedString() walks the user's languages, taken from the environment, and asks
 * lookUp() for the key in each language's table. Parsed tables are cached for the whole process,
 * apart from the bundles, so short-lived Bundle objects share them. Overrides and tables each have
 * their own mutex.
 */
#include "platform/storage/bundle.h"

#include <sys/stat.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "corvella_build_config.h"
#include "platform/foundation/environment.h"
#include "platform/foundation/mutex.h"
#include "platform/json/json_parse.h"
#include "platform/runtime/application.h"
#include "platform/storage/file_system.h"
#include "platform/storage/paths.h"

namespace corvella::platform {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

Mutex overridesMutex;  // overrides
std::map<std::string, std::shared_ptr<const Bundle>, std::less<>> overrides
    CORVELLA_GUARDED_BY(overridesMutex);

// Parsed strings tables, re-read when the file changes.
struct Table {
  // No file has the size -1, so a new entry fails the comparison in lookUp() and is read on first
  // use.
  std::int64_t mtimeNs = -1;
  std::int64_t size = -1;
  json texts;
};
Mutex tablesMutex;  // tables
std::map<fs::path, Table> tables CORVELLA_GUARDED_BY(tablesMutex);

std::optional<std::string> lookUp(const fs::path& file, std::string_view key) {
  struct stat st;
  // Taken before the read: if the file changes in between, the older time is stored and the next
  // lookup normally sees a difference and reads again.
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  std::int64_t mtime = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  // Held through reading and parsing, because `table` refers into the shared map. The text is
  // returned as a copy, so it outlives the lock.
  MutexLock lock(tablesMutex);
  Table& table = tables[file];
  if (table.mtimeNs != mtime || table.size != st.st_size) {
    auto text = fsx::readFile(file);
    auto parsed = text ? parseJson(*text) : std::nullopt;
    // A file that cannot be read or parsed is cached too, as a null value, and is not tried again
    // until its time or size changes.
    table = {mtime, st.st_size, parsed ? std::move(*parsed) : json()};
  }
  if (!table.texts.is_object()) return std::nullopt;
  auto it = table.texts.find(std::string(key));
  if (it == table.texts.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

Bundle::Bundle(std::string identifier, fs::path resourceDirectory, std::optional<std::string> shortVersion)
    : identifier_(std::move(identifier)),
      resourceDirectory_(std::move(resourceDirectory)),
      shortVersion_(std::move(shortVersion)) {}

std::shared_ptr<const Bundle> Bundle::main() {
  // Read before overridesMutex is taken, so the application's mutex is not locked inside it.
  std::string identifier = Application::shared().info().bundleIdentifier;
  {
    MutexLock lock(overridesMutex);
    if (auto it = overrides.find(identifier); it != overrides.end()) return it->second;
  }
  return std::make_shared<Bundle>(identifier, paths().appResourcesDirectory,
                                  Application::shared().info().appVersion);
}

std::shared_ptr<const Bundle> Bundle::withIdentifier(std::string_view identifier) {
  {
    // The scope ends the lock before main() is called below, which takes the same mutex. A null
    // pointer registered as an override is returned as it is and hides the built-in bundle.
    MutexLock lock(overridesMutex);
    if (auto it = overrides.find(identifier); it != overrides.end()) return it->second;
  }
  if (identifier == kSdkIdentifier)
    return std::make_shared<Bundle>(kSdkIdentifier, paths().sdkResourcesDirectory,
                                    std::string(CORVELLA_BUILD_VERSION_STRING));
  if (identifier == Application::shared().info().bundleIdentifier) return main();
  return nullptr;
}

std::shared_ptr<const Bundle> Bundle::atPath(const fs::path& path) {
  if (!fsx::isDirectory(path)) return nullptr;
  return std::make_shared<Bundle>(std::string(), path);
}

void Bundle::setBundleForIdentifier(std::string identifier, std::shared_ptr<const Bundle> bundle) {
  MutexLock lock(overridesMutex);
  overrides.insert_or_assign(std::move(identifier), std::move(bundle));
}

void Bundle::resetBundles() {
  MutexLock lock(overridesMutex);
  overrides.clear();
}

std::optional<fs::path> Bundle::pathForResource(std::string_view name, std::string_view type) const {
  fs::path file = resourceDirectory_ / std::string(name);
  // += appends to the file name, where / would start a new path component: "icon" with type "png"
  // becomes "icon.png". The type is passed without its dot.
  if (!type.empty()) file += "." + std::string(type);
  if (!fsx::exists(file)) return std::nullopt;
  return file;
}

std::string Bundle::localizedString(std::string_view key, std::string_view table) const {
  std::string fileName = std::string(table) + ".json";
  // With the languages "de_AT" and "de", the order is de_AT.lproj, de.lproj, Base.lproj, then the
  // resource directory itself. A table that lacks the key does not end the search, and the key
  // itself is the last resort.
  for (const auto& language : preferredLanguages()) {
    if (auto text = lookUp(resourceDirectory_ / (language + ".lproj") / fileName, key)) return *text;
  }
  if (auto text = lookUp(resourceDirectory_ / "Base.lproj" / fileName, key)) return *text;
  if (auto text = lookUp(resourceDirectory_ / fileName, key)) return *text;
  return std::string(key);
}

std::vector<std::string> preferredLanguages() {
  const Environment& env = environment();
  std::vector<std::string> locales;
  if (auto list = env.get("LANGUAGE"); list && !list->empty()) {
    std::size_t start = 0;
    // An `end` at the list's size moves `start` one past it, which ends the loop. Empty entries,
    // as in "de::en", are skipped.
    while (start <= list->size()) {
      std::size_t end = list->find(':', start);
      if (end == std::string::npos) end = list->size();
      if (end > start) locales.push_back(list->substr(start, end - start));
      start = end + 1;
    }
  } else {
    // Only the first of these variables that is not empty counts; the others are not added behind
    // it.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      if (auto value = env.get(variable); value && !value->empty()) {
        locales.push_back(*value);
        break;
      }
    }
  }
  std::vector<std::string> languages;
  auto addOnce = [&languages](std::string language) {
    // "C" and "POSIX" name no language. This also drops "C.UTF-8", whose encoding is removed
    // before the call.
    if (language.empty() || language == "C" || language == "POSIX") return;
    if (std::find(languages.begin(), languages.end(), language) == languages.end())
      languages.push_back(std::move(language));
  };
  // Each locale is followed by its bare language, and the first occurrence sets the order:
  // "de_AT.UTF-8:en:de" gives "de_AT", "de", "en". A locale without "_" yields the same text
  // twice, and addOnce drops the second.
  for (std::string locale : locales) {
    locale = locale.substr(0, locale.find_first_of(".@"));  // drop encoding and modifier
    addOnce(locale);
    addOnce(locale.substr(0, locale.find('_')));
  }
  return languages;
}

}  // namespace corvella::platform
