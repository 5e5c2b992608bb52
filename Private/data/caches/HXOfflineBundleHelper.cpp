/*
 * Answers questions about the content shipped in the application's resources by looking for files
 * with fixed name patterns under "res". The solution id is the gate: the lookups for tiles, graphs
 * and endpoints first compare it with the solution asked for. The id and the timestamp are kept in
 * HeldValues after the first successful read, while the presence of other files is checked on each
 * call. The tile-data date is the one value that is written, to the user defaults under a key for
 * the current API key.
 */
#include "Private/data/caches/HXOfflineBundleHelper.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "Private/data/caches/HXSafeFileName.h"
#include "Private/data/services/HXServices.h"
#include "platform/foundation/mutex.h"
#include "platform/json/json_parse.h"
#include "platform/net/url.h"
#include "platform/net/url_text.h"
#include "platform/storage/file_system.h"
#include "platform/storage/paths.h"
#include "platform/storage/user_defaults.h"

namespace corvella {

namespace fs = std::filesystem;

namespace {

// For solutionId an empty outer optional means "not read yet", and an empty inner one means the
// file was read but names no solution, an answer that is held too. The timestamp has one level, so
// a failed read leaves it empty and the next call tries again.
struct HeldValues {
  platform::Mutex mutex;  // solutionId, timestamp
  // The outer optional: read yet.
  std::optional<std::optional<std::string>> solutionId CORVELLA_GUARDED_BY(mutex);
  std::optional<HXOfflineBundleHelper::Date> timestamp CORVELLA_GUARDED_BY(mutex);
};
HeldValues& held() {
  static HeldValues values;
  return values;
}

// The resource "res/<name>" of the given type ("" for none) in the application's
// resources, when it exists.
std::optional<fs::path> resourcePath(const std::string& name, const std::string& type) {
  // Tests the finished name, extension included, before it is joined to the folder, because
  // endpoint and language text from callers ends up in it.
  if (!HXIsSafeFileName(type.empty() ? name : name + "." + type)) return std::nullopt;
  fs::path path = platform::paths().appResourcesDirectory / "res" / (type.empty() ? name : name + "." + type);
  if (!platform::fsx::exists(path) || platform::fsx::isDirectory(path)) return std::nullopt;
  return path;
}

// A missing file and an unreadable one look the same to callers, which then hold nothing and read
// again next time.
std::optional<nlohmann::json> readJsonResource(const std::string& name) {
  auto path = resourcePath(name, "json");
  if (!path) return std::nullopt;
  auto text = platform::fsx::readFile(*path);
  if (!text) return std::nullopt;
  return platform::parseJson(*text);
}

bool resourcesIncludeTiles() {
  auto path = resourcePath("cr_sync_tiles", "json");
  auto size = path ? platform::fsx::fileSize(*path) : std::nullopt;
  return size && *size > 0;
}

// The decoded value of the first query item named `name`.
std::optional<std::string> firstQueryItem(const std::string& query, const std::string& name) {
  // Splits first and decodes afterwards, so an encoded "&" or "=" inside a value does not cut it.
  // For "v=2&lr=en" and the name "lr", the second item matches and gives "en"; a bare "lr" gives
  // an empty text, not nullopt.
  std::size_t start = 0;
  while (start <= query.size()) {
    auto end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    auto item = query.substr(start, end - start);
    auto eq = item.find('=');
    if (platform::percentDecode(item.substr(0, eq)) == name)
      return eq == std::string::npos ? std::string() : platform::percentDecode(item.substr(eq + 1));
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> HXOfflineBundleHelper::offlineDataSolutionId() {
  auto& values = held();
  {
    // The lock covers only the look at the held value and is released before the file is read. Two
    // threads may therefore both read the file at first; each then stores its own result.
    platform::MutexLock lock(values.mutex);
    if (values.solutionId) return *values.solutionId;
  }
  auto json = readJsonResource("cr_sync_solutionid");
  if (!json) return std::nullopt;
  std::optional<std::string> id;
  if (json->is_object() && json->contains("solutionId") && (*json)["solutionId"].is_string())
    id = (*json)["solutionId"].get<std::string>();
  platform::MutexLock lock(values.mutex);
  values.solutionId = id;
  return id;
}

std::optional<HXOfflineBundleHelper::Date> HXOfflineBundleHelper::offlineDataTimestamp() {
  auto& values = held();
  {
    platform::MutexLock lock(values.mutex);
    if (values.timestamp) return values.timestamp;
  }
  auto json = readJsonResource("cr_sync_timestamp");
  if (!json || !json->is_object()) return std::nullopt;
  double seconds = 0;
  // A missing or non-numeric "timestamp" leaves 0, which becomes the date 1970 and is held like a
  // real one.
  if (auto it = json->find("timestamp"); it != json->end() && it->is_number()) seconds = it->get<double>();
  if (!std::isfinite(seconds)) return std::nullopt;
  // Keeps fractions down to the microsecond: 1.5 seconds becomes 1500000 microseconds.
  Date date{std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(seconds))};
  platform::MutexLock lock(values.mutex);
  values.timestamp = date;
  return date;
}

std::string HXOfflineBundleHelper::userDefaultsKeyForTileDataTimestamp() {
  // Built anew on each call, so a change of API key also changes which stored date is read or
  // written.
  return "cr-tileDataTimestamp-" + HXServices::currentAPIKey().value_or("");
}

std::optional<HXOfflineBundleHelper::Date> HXOfflineBundleHelper::tileDataTimestamp() {
  std::optional<Date> stored;
  if (auto date = platform::UserDefaults::standard().date(userDefaultsKeyForTileDataTimestamp()))
    stored = date->time;
  auto apiKey = HXServices::currentAPIKey();
  // The test for a present apiKey matters: two empty optionals compare equal, so a missing key
  // would otherwise match a missing solution id.
  if (apiKey && apiKey == offlineDataSolutionId() && resourcesIncludeTiles()) {
    auto bundled = offlineDataTimestamp();
    // The later date wins: stored 100 and bundled 200 give 200, stored 300 gives 300. The bundled
    // date is returned without being stored.
    if (bundled && (!stored || *stored < *bundled)) return bundled;
  }
  return stored;
}

void HXOfflineBundleHelper::setTileDataTimestamp(const std::optional<Date>& date) {
  auto& defaults = platform::UserDefaults::standard();
  if (date) {
    defaults.set(userDefaultsKeyForTileDataTimestamp(), *date);
  } else {
    // Removes only the stored date; tileDataTimestamp can still answer with the resources' own.
    defaults.remove(userDefaultsKeyForTileDataTimestamp());
  }
}

bool HXOfflineBundleHelper::offlineDataHaveMapTilesForSolution(const std::string& solutionId) {
  return offlineDataSolutionId() == solutionId && resourcesIncludeTiles();
}

bool HXOfflineBundleHelper::offlineDataHaveDirectionGraphsForSolution(const std::string& solutionId) {
  const auto services = HXServices::current();
  const auto& cached = services->routing.hasCachedRouteNetworks;
  // The installed hook is optional and is asked first; without it, or when it says no, the
  // resources decide.
  if (cached && cached(solutionId)) return true;
  return offlinePathForDirectionGraphs(solutionId).has_value();
}

std::optional<std::string> HXOfflineBundleHelper::offlinePathForDirectionGraphs(
    const std::string& solutionId) {
  if (offlineDataSolutionId() != solutionId) return std::nullopt;
  auto path = resourcePath("cr_sync_graph", "json");
  if (!path) return std::nullopt;
  return path->string();
}

std::optional<std::string> HXOfflineBundleHelper::offlinePathForEndpointData(
    const std::string& endpointPath, const std::string& solutionId,
    const std::optional<std::string>& language) {
  auto bundledId = offlineDataSolutionId();
  if (!bundledId || *bundledId != solutionId) return std::nullopt;
  std::string name = "cr_" + endpointPath;
  // Runs before the language is added, so a "/" in the language is not turned into "_" but reaches
  // the name check in resourcePath. "sync/places" with "en" becomes "cr_sync_places_en".
  std::replace(name.begin(), name.end(), '/', '_');
  if (language) name += "_" + *language;
  // Looks at the endpoint, not the finished name: "a/b.zip" with "en" is looked up as
  // "cr_a_b.zip_en", with no ".json" added.
  const bool hasExtension = fs::path(endpointPath).has_extension();
  auto path = resourcePath(name, hasExtension ? "" : "json");
  if (!path) return std::nullopt;
  return path->string();
}

std::optional<std::string> HXOfflineBundleHelper::offlinePathForEndpointUrl(const std::string& url,
                                                                            const std::string& solutionId) {
  auto parts = platform::Url::parse(url);
  if (!parts || parts->path().empty()) return std::nullopt;
  std::optional<std::string> language;
  if (parts->query()) language = firstQueryItem(*parts->query(), "lr");
  // The empty-path test above keeps substr(1) in range. "/sync/places?lr=en" is looked up as the
  // endpoint "sync/places" in the language "en".
  return offlinePathForEndpointData(platform::percentDecode(parts->path().substr(1)), solutionId, language);
}

std::optional<HXOfflineBundleHelper::Date> HXOfflineBundleHelper::ifModifiedSinceForBundledUrl(
    const std::string& url, const std::string& cachingFile, const std::string& datasetId) {
  if (offlineDataSolutionId() != datasetId) return std::nullopt;
  if (platform::fsx::exists(cachingFile)) return std::nullopt;
  // Without this test a "not modified" answer, which carries no content, could arrive when neither
  // the data set nor the resources hold any.
  if (!offlinePathForEndpointUrl(url, datasetId)) return std::nullopt;
  return offlineDataTimestamp();
}

void HXOfflineBundleHelper::resetForTesting() {
  // Both values go under one lock, so the next call for either reads its file again.
  platform::MutexLock lock(held().mutex);
  held().solutionId.reset();
  held().timestamp.reset();
}

}  // namespace corvella
