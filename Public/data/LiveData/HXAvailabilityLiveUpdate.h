#pragma once
// A live update of the domain type "availability".
#include "Public/data/LiveData/HXLiveUpdate.h"

namespace corvella {

class CORVELLA_EXPORT HXAvailabilityLiveUpdate : public HXLiveUpdate {
 public:
  using HXLiveUpdate::HXLiveUpdate;
  // "available"
  bool available() const { return boolProperty("available"); }
};

}  // namespace corvella
