#pragma once
// Where a data set keeps the downloads of URLs: the folder "datasets/<data set id>" below
// the caches folder, one file per URL named by the file cache's key of the URL's text.
// These need no loaded data set and may be called from any thread. The forms that take
// the id as text check it once (HXDataSetId::make): a text that is no safe file name has
// no folder, and every path operation then gives none.
#include <optional>
#include <string>

#include "Private/data/datasets/HXDataSetId.h"

namespace corvella {

class HXDataSetPaths {
 public:
  // The caches folder followed by "datasets", read from the platform's paths on every call.
  static std::string dataSetCachesRootFolder();
  // The data set's folder.
  static std::string pathForCachingDataSetId(const HXDataSetId& dataSetId);
  static std::optional<std::string> pathForCachingDataSetId(const std::string& dataSetId);
  // The file a URL's download is stored in; it need not exist.
  static std::optional<std::string> pathForCachingUrl(const std::string& url, const HXDataSetId& dataSetId);
  static std::optional<std::string> pathForCachingUrl(const std::string& url, const std::string& dataSetId);
  // The same path, only when a file exists there.
  static std::optional<std::string> pathForCachedUrl(const std::string& url, const HXDataSetId& dataSetId);
  static std::optional<std::string> pathForCachedUrl(const std::string& url, const std::string& dataSetId);
  // The bytes of that file.
  static std::optional<std::string> dataForCachedUrl(const std::string& url, const HXDataSetId& dataSetId);
  static std::optional<std::string> dataForCachedUrl(const std::string& url, const std::string& dataSetId);
};

}  // namespace corvella
