#pragma once
// A live update of the domain type "occupancy".
#include <cstdint>

#include "Public/data/LiveData/HXLiveUpdate.h"

namespace corvella {

class CORVELLA_EXPORT HXOccupancyLiveUpdate : public HXLiveUpdate {
 public:
  using HXLiveUpdate::HXLiveUpdate;
  // "nrOfPeople"
  std::int32_t numberOfPeople() const { return int32Property("nrOfPeople"); }
  // "capacity"
  std::int32_t capacity() const { return int32Property("capacity"); }
};

}  // namespace corvella
