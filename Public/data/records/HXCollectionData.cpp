#include "Public/data/records/HXCollectionData.h"

#include <nlohmann/json.hpp>

namespace corvella {

std::optional<nlohmann::json> HXCollectionObjectFromData(std::string_view data, const char* listKey) {
  nlohmann::json parsed = nlohmann::json::parse(data, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_object()) return parsed;
  if (parsed.is_array()) return nlohmann::json{{listKey, std::move(parsed)}};
  return std::nullopt;
}

}  // namespace corvella
