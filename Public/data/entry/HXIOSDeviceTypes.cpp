/*
 * Sorts devices by idiom first and by native pixel height second, so a device that is not a phone
 * gives 4 even when its height is 1136.
 */
#include "Public/data/entry/HXIOSDeviceTypes.h"

#include "platform/graphics/main_screen.h"
#include "platform/runtime/application.h"

namespace corvella {

std::int64_t HXIOSDeviceTypes::currentDeviceScreenType() {
  if (platform::Application::shared().info().idiom != platform::AppInfo::Idiom::Phone) return 4;
  switch (platform::MainScreen::nativeSize().height) {
    case 1136:
      return 0;
    case 1334:
      return 1;
    case 1920:
    case 2208:
      return 2;
    case 2436:
      return 3;
    default:
      return 4;
  }
}

}  // namespace corvella
