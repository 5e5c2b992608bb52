#pragma once
// A live update of the domain type "position": where an item is now.
#include <cstdint>

#include "Public/data/LiveData/HXLiveUpdate.h"
#include "platform/mapkit/location_coordinate.h"

namespace corvella {

class CORVELLA_EXPORT HXPositionLiveUpdate : public HXLiveUpdate {
 public:
  using HXLiveUpdate::HXLiveUpdate;
  // "coordinates": its "latitude" and "longitude" in degrees; (0, 0) when missing.
  platform::LocationCoordinate position() const;
  // "floor": the floor index.
  std::int32_t floor() const { return int32Property("floor"); }
};

}  // namespace corvella
