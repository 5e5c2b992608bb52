#pragma once
// Lines in the Encoded Polyline Algorithm Format, as map vendors' web services deliver
// them: successive latitudes and longitudes as differences from the previous point in
// units of 1e-5 degree, each signed difference shifted left one bit (inverted when
// negative), cut into 5-bit groups from the least significant end, every group but the
// last OR 0x20, plus 63, one ASCII character per group.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/export.h"
#include "platform/mapkit/map_path.h"

namespace corvella::platform {

// The path the text encodes; an empty text gives an empty path. None when the text is
// not in the format: a character outside '?'..'~', a value cut off before its last
// group, a value too long to be a coordinate, or a latitude without its longitude.
CORVELLA_EXPORT std::optional<MapPath> pathFromEncodedPath(std::string_view encoded);

// The text of a path, each coordinate rounded to the nearest 1e-5 degree; an empty path
// gives an empty text. None when a latitude lies outside -90..90 or a longitude outside
// -180..180 (or is not a number): such a path has no text.
CORVELLA_EXPORT std::optional<std::string> encodedPathFromPath(const MapPath& path);

}  // namespace corvella::platform
