/*
 * Ties a leg's JSON keys to its members, none of them required. The leg type has no key, so code
 * that reads a map vendor's leg must set it afterwards, or HXRoute reports no step index for it.
 */
#include "Public/routing/HXRouteLeg.h"

namespace corvella {

using platform::JsonMapping;

const JsonMapping<HXRouteLeg>& HXRouteLeg::jsonMapping() {
  static const JsonMapping<HXRouteLeg> mapping{
      {"distance.value", &HXRouteLeg::distance_},
      {"duration.value", &HXRouteLeg::duration_},
      {"start_location", &HXRouteLeg::start_location_},
      {"end_location", &HXRouteLeg::end_location_},
      {"start_address", &HXRouteLeg::start_address_},
      {"end_address", &HXRouteLeg::end_address_},
      {"steps", &HXRouteLeg::steps_},
  };
  return mapping;
}

}  // namespace corvella
