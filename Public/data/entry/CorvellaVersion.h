#pragma once
// The version of the Corvella library, set by the build.

namespace corvella {

// The version number (major.minor), e.g. 1.0.
extern const double CorvellaVersionNumber;
// The build's identification text.
extern const char* const CorvellaVersionString;

}  // namespace corvella
