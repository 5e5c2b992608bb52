/*
 * Reads a coordinate from the update's decoded properties, with zero for a part that cannot be
 * read.
 */
#include "Public/data/LiveData/HXPositionLiveUpdate.h"

#include <utility>

namespace corvella {

platform::LocationCoordinate HXPositionLiveUpdate::position() const {
  platform::LocationCoordinate coordinate{0.0, 0.0};
  const auto it = properties().find("coordinates");
  if (it == properties().end() || !it->is_object()) return coordinate;
  for (auto [key, field] : {std::pair{"latitude", &platform::LocationCoordinate::latitude},
                            std::pair{"longitude", &platform::LocationCoordinate::longitude}}) {
    // Each part falls back on its own: latitude 55.5 without a longitude gives (55.5, 0).
    const auto value = it->find(key);
    if (value != it->end()) coordinate.*field = numberOf(*value).value_or(0.0);
  }
  return coordinate;
}

}  // namespace corvella
