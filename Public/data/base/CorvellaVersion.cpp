/*
 * Defines the version constants from build macros; the header's extern declarations give them
 * external linkage.
 */
#include "Public/data/base/CorvellaVersion.h"

#include "corvella_build_config.h"

namespace corvella {

const double CorvellaVersionNumber = CORVELLA_BUILD_VERSION_NUMBER;
const char* const CorvellaVersionString = CORVELLA_BUILD_VERSION_STRING;

}  // namespace corvella
