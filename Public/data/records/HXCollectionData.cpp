/*
 * Parses bytes as JSON and brings the two accepted top-level kinds, object and array, to the one
 * object shape that a record mapping can read.
 */
#include "Public/data/records/HXCollectionData.h"

#include <nlohmann/json.hpp>

#include "platform/json/json_mapping.h"

namespace corvella {

std::optional<nlohmann::json> HXCollectionObjectFromData(std::string_view data, const char* listKey,
                                                         platform::HXError* error) {
  auto parsed = platform::parseJsonText(data, error);
  if (!parsed) return std::nullopt;
  if (parsed->is_object()) return parsed;
  // The inner pair starts with text, so the library builds an object: [1,2] under "list" becomes
  // {"list":[1,2]}.
  if (parsed->is_array()) return nlohmann::json{{listKey, std::move(*parsed)}};
  if (error)
    *error = platform::jsonMappingError(platform::JsonMappingError::BadJSON,
                                        std::string("The data hold a JSON ") + parsed->type_name() +
                                            ", not an object or a list of " + listKey + ".");
  return std::nullopt;
}

}  // namespace corvella
