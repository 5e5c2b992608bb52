#pragma once
// What every map test starts from: the map control's and the display rules' class-level
// state as a fresh process has it, and the SDK's resources (its images and map style) as
// the installation has them.
#include <memory>

#include "Private/testing/HXTestHooks.h"
#include "platform/storage/bundle.h"

namespace corvella::testing {

inline void startFromFreshMapState() {
  resetMapControlClassStateForTesting();
  resetDisplayRuleManagerForTesting();
  platform::Bundle::setBundleForIdentifier(
      platform::Bundle::kSdkIdentifier,
      std::make_shared<platform::Bundle>(platform::Bundle::kSdkIdentifier, CORVELLA_SOURCE_DIR "/resources"));
}

}  // namespace corvella::testing
