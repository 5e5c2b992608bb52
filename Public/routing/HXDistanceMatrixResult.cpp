/*
 * Defines which JSON keys fill which members of a distance matrix answer, from the whole answer
 * through its rows down to the single cells. Each table is a function-local static, built on the
 * first call and shared by later ones, so the returned reference stays valid.
 */
#include "Public/routing/HXDistanceMatrixResult.h"

namespace corvella {

using platform::JsonMapping;
using platform::JsonRequired;

// Only the status is required, so a cell without a distance or duration can still be read.
const JsonMapping<HXDistanceMatrixElements>& HXDistanceMatrixElements::jsonMapping() {
  static const JsonMapping<HXDistanceMatrixElements> mapping{
      {"distance", &HXDistanceMatrixElements::distance_},
      {"duration", &HXDistanceMatrixElements::duration_},
      {"status", &HXDistanceMatrixElements::status_, JsonRequired},
  };
  return mapping;
}

const JsonMapping<HXDistanceMatrixRows>& HXDistanceMatrixRows::jsonMapping() {
  static const JsonMapping<HXDistanceMatrixRows> mapping{
      {"elements", &HXDistanceMatrixRows::elements_, JsonRequired},
  };
  return mapping;
}

// provider_ has no entry here, so it has to be set separately after reading.
const JsonMapping<HXDistanceMatrixResult>& HXDistanceMatrixResult::jsonMapping() {
  static const JsonMapping<HXDistanceMatrixResult> mapping{
      {"origin_addresses", &HXDistanceMatrixResult::origin_addresses_, JsonRequired},
      {"destination_addresses", &HXDistanceMatrixResult::destination_addresses_, JsonRequired},
      {"rows", &HXDistanceMatrixResult::rows_, JsonRequired},
      {"status", &HXDistanceMatrixResult::status_, JsonRequired},
      {"venue", &HXDistanceMatrixResult::venue_},
      {"bestOrigin", &HXDistanceMatrixResult::bestOrigin_},
      {"bestDestination", &HXDistanceMatrixResult::bestDestination_},
  };
  return mapping;
}

}  // namespace corvella
