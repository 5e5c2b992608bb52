#pragma once
// Key generators of the file cache: they turn an item (the absolute text of a URL) into
// the name of the file that holds its content.
#include <optional>
#include <string>

namespace corvella {

class HXFileCacheKeyGenerator {
 public:
  virtual ~HXFileCacheKeyGenerator() = default;
  // The key of the item, or nullopt.
  virtual std::optional<std::string> cacheKeyFromItemid(const std::optional<std::string>& itemId) const = 0;
};

// The key is the decimal text of a 64-bit hash of the item, stable across runs and
// machines (the files outlive the process).
class HXFileCacheHashKeyGenerator : public HXFileCacheKeyGenerator {
 public:
  std::optional<std::string> cacheKeyFromItemid(const std::optional<std::string>& itemId) const override;
};

// Hashes the item after normalising it as a backend URL, so that one URL fetched from
// any regional backend of the service lands in one and the same file.
class HXFileCacheUrlSanitizingKeyGenerator : public HXFileCacheHashKeyGenerator {
 public:
  std::optional<std::string> cacheKeyFromItemid(const std::optional<std::string>& itemId) const override;
};

}  // namespace corvella
