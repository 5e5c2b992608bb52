#pragma once
// What a floor selector tells the map control (or whoever listens to it): the floor the
// user picked. Main thread only.
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXFloorSelectorDelegate {
 public:
  virtual ~HXFloorSelectorDelegate() = default;
  // The user picked the floor of this index, or the selector took a floor set from
  // outside in place of the one it showed.
  virtual void floorHasChanged(double floor) = 0;
};

}  // namespace corvella
