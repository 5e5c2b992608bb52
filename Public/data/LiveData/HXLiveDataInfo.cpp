#include "Public/data/LiveData/HXLiveDataInfo.h"

#include <nlohmann/json.hpp>

namespace corvella {

std::shared_ptr<HXLiveDataInfo> HXLiveDataInfo::newWithJsonDictionary(const nlohmann::json& object) {
  auto info = std::make_shared<HXLiveDataInfo>();
  if (!object.is_object()) return info;
  const auto list = object.find("domainTypes");
  if (list == object.end() || !list->is_array()) return info;
  std::vector<std::string> types;
  for (const auto& entry : *list)
    if (entry.is_string()) types.push_back(entry.get<std::string>());
  info->activeDomainTypes_ = std::move(types);
  return info;
}

}  // namespace corvella
