#pragma once
// The backend's data-set sync file: the downloadable groups of a data set by type, the
// backend's estimate of the whole, the data set's display name and the backend's own id.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Public/data/datasets/HXUrlResourceGroup.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXUrlResourceCollection {
 public:
  using Groups = std::map<std::string, std::shared_ptr<HXUrlResourceGroup>>;

  // nullptr for a JSON value that is not an object.
  static std::shared_ptr<HXUrlResourceCollection> initWithJsonValue(const nlohmann::json& value);
  // "resources": each object of the array becomes a group filed under its type (a later
  // group of a type replaces an earlier one; a group without a type is skipped);
  // "totalEstimatedSize": the integer when it is a number, else 0; "name" and "id" when
  // they are texts.
  static std::shared_ptr<HXUrlResourceCollection> initWithJsonDictionary(const nlohmann::json& dictionary);

  HXUrlResourceCollection(Groups resources, std::int64_t totalEstimatedSize, std::optional<std::string> name,
                          std::optional<std::string> datasetId);

  const Groups& resources() const { return resources_; }
  // The group of a type, or nullptr.
  std::shared_ptr<HXUrlResourceGroup> group(const std::string& type) const;
  std::int64_t totalEstimatedSize() const { return totalEstimatedSize_; }
  const std::optional<std::string>& name() const { return name_; }
  const std::optional<std::string>& datasetId() const { return datasetId_; }

 private:
  Groups resources_;
  std::int64_t totalEstimatedSize_;
  std::optional<std::string> name_;
  std::optional<std::string> datasetId_;
};

}  // namespace corvella
