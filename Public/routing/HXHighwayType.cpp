/*
 * Turns a way type's text into the core's value, whatever its letter case.
 */
#include "Public/routing/HXHighwayType.h"

#include "core/records/byte_text.h"

namespace corvella {

HXHighwayType as_HXHighwayType(std::string_view text) {
  return CRCommon::highwayTypeFromText(CRCommon::lowerAscii(text));
}

}  // namespace corvella
