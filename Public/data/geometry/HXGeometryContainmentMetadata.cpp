/*
 * Builds the one-line debug text of a containment result, calling the tested record by its name,
 * else by its description, or "(null)" when no record is set.
 */
#include "Public/data/geometry/HXGeometryContainmentMetadata.h"

#include "Private/data/geometry/HXGeometryFormatting.h"

namespace corvella {

std::string HXGeometryContainmentMetadata::debugDescription() const {
  std::string object = "(null)";
  if (geoSpatialObject_) object = geoSpatialObject_->hx_name().value_or(geoSpatialObject_->description());
  // Contained is tested first, so it wins when both flags are set.
  const char* state = isContained_ ? "Contained" : isContainedInHole_ ? "Contained in hole" : "Not contained";
  return "<HXGeometryContainmentMetadata " + hxGeometryAddressText(this) + ": " + object + ", " + state +
         ", " + hxGeometryNumberText(distance_) + "m, " + hxGeometryNumberText(coordinate_.latitude) + ":" +
         hxGeometryNumberText(coordinate_.longitude) + ">";
}

}  // namespace corvella
