/*
 * Builds the paths of a data set's cached downloads: root folder, then id, then the name
 * HXFileCache derives from the URL. The forms that take text go through withCheckedId and then
 * call the HXDataSetId form of the same name, so each path is built in one place. No state is kept
 * between calls.
 */
#include "Private/data/datasets/HXDataSetPaths.h"

#include "Private/data/caches/HXFileCache.h"
#include "platform/storage/file_system.h"
#include "platform/storage/paths.h"

namespace corvella {

namespace {

// What `use` gives for the id of `text`, checked here once; nullopt for a text that is no id.
template <class Use>
std::optional<std::string> withCheckedId(const std::string& text, Use use) {
  const auto id = HXDataSetId::make(text);
  if (!id) return std::nullopt;
  // A plain string from `use` is wrapped, while an optional passes through. For the cached forms
  // nullopt can thus mean a refused id or a missing file.
  return use(*id);
}

}  // namespace

std::string HXDataSetPaths::dataSetCachesRootFolder() {
  return (platform::paths().cachesDirectory / "datasets").string();
}

std::string HXDataSetPaths::pathForCachingDataSetId(const HXDataSetId& dataSetId) {
  // With a caches folder "/c", the id "abc" gives "/c/datasets/abc". Joining with an absolute
  // right side would drop the root, so this relies on the id holding no separator.
  return (std::filesystem::path(dataSetCachesRootFolder()) / dataSetId.text()).string();
}

std::optional<std::string> HXDataSetPaths::pathForCachingDataSetId(const std::string& dataSetId) {
  // The lambda's argument is an HXDataSetId, which selects the other overload; passing the text on
  // would call this one again without end.
  return withCheckedId(dataSetId, [](const HXDataSetId& id) { return pathForCachingDataSetId(id); });
}

std::optional<std::string> HXDataSetPaths::pathForCachingUrl(const std::string& url,
                                                             const HXDataSetId& dataSetId) {
  return HXFileCache::pathForCachingItem(url, pathForCachingDataSetId(dataSetId));
}

std::optional<std::string> HXDataSetPaths::pathForCachingUrl(const std::string& url,
                                                             const std::string& dataSetId) {
  return withCheckedId(dataSetId, [&](const HXDataSetId& id) { return pathForCachingUrl(url, id); });
}

std::optional<std::string> HXDataSetPaths::pathForCachedUrl(const std::string& url,
                                                            const HXDataSetId& dataSetId) {
  return HXFileCache::pathForCachedItem(url, pathForCachingDataSetId(dataSetId));
}

std::optional<std::string> HXDataSetPaths::pathForCachedUrl(const std::string& url,
                                                            const std::string& dataSetId) {
  return withCheckedId(dataSetId, [&](const HXDataSetId& id) { return pathForCachedUrl(url, id); });
}

std::optional<std::string> HXDataSetPaths::dataForCachedUrl(const std::string& url,
                                                            const HXDataSetId& dataSetId) {
  auto path = pathForCachedUrl(url, dataSetId);
  // Without a cached file the read is not tried and the result is nullopt.
  return path ? platform::fsx::readFile(*path) : std::nullopt;
}

std::optional<std::string> HXDataSetPaths::dataForCachedUrl(const std::string& url,
                                                            const std::string& dataSetId) {
  return withCheckedId(dataSetId, [&](const HXDataSetId& id) { return dataForCachedUrl(url, id); });
}

}  // namespace corvella
