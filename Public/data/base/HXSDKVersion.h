#pragma once
// The SDK's own version, and whether it differs from the version of the previous run.
#include <optional>
#include <string>

#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXSDKVersion {
 public:
  HXSDKVersion() = delete;

  // The short version text of the SDK's bundle ("Corvella"); nullopt when the bundle
  // cannot be found.
  static std::optional<std::string> versionString();

  // Whether the SDK's version differs from the one stored under "CR_VERSION" by the
  // previous run (true when nothing is stored, or when versionString() is nullopt).
  // Worked out once per process, on the first call, which also stores the current
  // version (removing "CR_VERSION" when there is none); later calls give the same answer
  // without touching the user defaults. Safe from any thread.
  static bool versionWasChanged();
};

}  // namespace corvella
