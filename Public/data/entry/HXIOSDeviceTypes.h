#pragma once
// The class of the device's screen, for layouts that differ between phone screens.
#include <cstdint>

#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXIOSDeviceTypes {
 public:
  HXIOSDeviceTypes() = delete;

  // From the main screen's native height in pixels, on a phone: 1136 gives 0, 1334 gives
  // 1, 1920 and 2208 give 2, 2436 gives 3; any other height, and any device that is not
  // a phone (a Linux machine is not, unless the application says so), gives 4.
  static std::int64_t currentDeviceScreenType();
};

}  // namespace corvella
