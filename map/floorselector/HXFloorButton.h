#pragma once
// One button of the built-in floor selector, standing for the floor of one index.
#include <atomic>

#include "platform/foundation/export.h"
#include "platform/ui/button.h"

namespace corvella {

class CORVELLA_EXPORT HXFloorButton : public platform::Button {
 public:
  using platform::Button::Button;

  // The floor index the button stands for; 0 at first. Read and written atomically.
  double floorIndex() const { return floorIndex_.load(); }
  void setFloorIndex(double floor) { floorIndex_.store(floor); }

 private:
  std::atomic<double> floorIndex_{0};
};

}  // namespace corvella
