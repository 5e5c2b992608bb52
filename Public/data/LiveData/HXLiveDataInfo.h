#pragma once
// What the live-data service says of the solution: the domain types that are active.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXLiveDataInfo {
 public:
  // "domainTypes" when it is a list (its texts; other entries are left out), else none.
  static std::shared_ptr<HXLiveDataInfo> newWithJsonDictionary(const nlohmann::json& object);

  const std::optional<std::vector<std::string>>& activeDomainTypes() const { return activeDomainTypes_; }

 private:
  std::optional<std::vector<std::string>> activeDomainTypes_;
};

}  // namespace corvella
