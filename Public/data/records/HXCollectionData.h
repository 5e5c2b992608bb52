#pragma once
// The collections that the backend's sync endpoints answer (venues, buildings, categories,
// locations) are JSON arrays, while the records read them from an object that holds the
// array under one key. This turns the answer's bytes into that object.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/export.h"

namespace corvella {

// A JSON object as it stands; a JSON array as {listKey: array}. Anything else gives
// nothing, with a JSON-mapping error of code BadJSON in *error (when asked for) that says
// why: the reason and byte where parsing stopped for bytes that are not JSON (or nest too
// deeply, or hold a number beyond a double), or the kind of value the top level holds.
// Never throws.
CORVELLA_EXPORT std::optional<nlohmann::json> HXCollectionObjectFromData(std::string_view data,
                                                                         const char* listKey,
                                                                         platform::HXError* error = nullptr);

}  // namespace corvella
