// Outside bytes as an encoded line (a map vendor's answer), and as raw coordinates to be
// encoded: a decoded line that lies on the globe encodes and decodes again to within the
// unit, and no coordinate, however far off the globe, breaks the encoding.
#include "platform/mapkit/encoded_path.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "fuzz/fuzz_entry.h"

namespace {

using corvella::platform::MapPath;

bool onTheGlobe(const MapPath& path) {
  for (const auto& c : path.coordinates())
    if (!(std::fabs(c.latitude) <= 90) || !(std::fabs(c.longitude) <= 180)) return false;
  return true;
}

}  // namespace

CORVELLA_FUZZ_ENTRY(encoded_path) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto path = corvella::platform::pathFromEncodedPath(text)) {
    auto again = corvella::platform::encodedPathFromPath(*path);
    if (onTheGlobe(*path) != again.has_value()) __builtin_trap();
    if (again) {
      auto decoded = corvella::platform::pathFromEncodedPath(*again);
      if (!decoded || decoded->count() != path->count()) __builtin_trap();
      for (std::size_t i = 0; i < path->count(); ++i) {
        if (std::fabs(decoded->coordinateAtIndex(i).latitude - path->coordinateAtIndex(i).latitude) > 1e-5 ||
            std::fabs(decoded->coordinateAtIndex(i).longitude - path->coordinateAtIndex(i).longitude) > 1e-5)
          __builtin_trap();
      }
    }
  }
  // The same bytes as pairs of native doubles.
  MapPath raw;
  for (std::size_t at = 0; at + 2 * sizeof(double) <= size; at += 2 * sizeof(double)) {
    double latitude = 0, longitude = 0;
    std::memcpy(&latitude, data + at, sizeof latitude);
    std::memcpy(&longitude, data + at + sizeof latitude, sizeof longitude);
    raw.addCoordinate({latitude, longitude});
  }
  if (corvella::platform::encodedPathFromPath(raw).has_value() != onTheGlobe(raw)) __builtin_trap();
  return 0;
}
