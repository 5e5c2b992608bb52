#pragma once
// The version of the Corvella library, set by the build.
#include "platform/foundation/export.h"

namespace corvella {

// The version number (major.minor), e.g. 1.0.
CORVELLA_EXPORT extern const double CorvellaVersionNumber;
// The build's identification text.
CORVELLA_EXPORT extern const char* const CorvellaVersionString;

}  // namespace corvella
