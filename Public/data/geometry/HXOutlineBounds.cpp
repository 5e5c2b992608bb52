/*
 * Computes, on the first call for each object, the box around the readable positions in a list of
 * rings, and hands out that stored box afterwards.
 */
#include "Public/data/geometry/HXOutlineBounds.h"

#include <nlohmann/json.hpp>

namespace corvella {

using corvella::platform::MapCoordinateBounds;

MapCoordinateBounds HXOutlineBounds::get(const nlohmann::json& rings) const {
  std::call_once(once_, [&] {
    MapCoordinateBounds bounds;
    // Returning here still completes the call_once, so a first call with something other than a
    // list fixes the default bounds for good.
    if (!rings.is_array()) return;
    for (const auto& ring : rings) {
      if (!ring.is_array()) continue;
      for (const auto& position : ring) {
        if (!position.is_array() || position.size() < 2 || !position[0].is_number() ||
            !position[1].is_number())
          continue;
        const double lat = static_cast<float>(position[1].get<double>());
        const double lng = static_cast<float>(position[0].get<double>());
        bounds =
            bounds.isValid() ? bounds.including({lat, lng}) : MapCoordinateBounds({lat, lng}, {lat, lng});
      }
    }
    bounds_ = bounds;
  });
  return bounds_;
}

}  // namespace corvella
