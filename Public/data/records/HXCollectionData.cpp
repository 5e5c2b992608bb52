#include "Public/data/records/HXCollectionData.h"

#include <nlohmann/json.hpp>

#include "platform/json/json_parse.h"

namespace corvella {

std::optional<nlohmann::json> HXCollectionObjectFromData(std::string_view data, const char* listKey) {
  auto parsed = platform::parseJson(data);
  if (!parsed) return std::nullopt;
  if (parsed->is_object()) return parsed;
  if (parsed->is_array()) return nlohmann::json{{listKey, std::move(*parsed)}};
  return std::nullopt;
}

}  // namespace corvella
