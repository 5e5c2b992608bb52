#pragma once
// A live update of the domain type "count".
#include <cstdint>

#include "Public/data/LiveData/HXLiveUpdate.h"

namespace corvella {

class CORVELLA_EXPORT HXCountLiveUpdate : public HXLiveUpdate {
 public:
  using HXLiveUpdate::HXLiveUpdate;
  // "count"
  std::int32_t count() const { return int32Property("count"); }
};

}  // namespace corvella
