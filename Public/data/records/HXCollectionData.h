#pragma once
// The collections that the backend's sync endpoints answer (venues, buildings, categories,
// locations) are JSON arrays, while the records read them from an object that holds the
// array under one key. This turns the answer's bytes into that object.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "platform/foundation/export.h"

namespace corvella {

// A JSON object as it stands; a JSON array as {listKey: array}; anything else, and bytes
// that are not JSON, give nothing (and no error: the collections report none for the parse).
CORVELLA_EXPORT std::optional<nlohmann::json> HXCollectionObjectFromData(std::string_view data,
                                                                         const char* listKey);

}  // namespace corvella
