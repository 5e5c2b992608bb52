/*
 * Maps width and height independently, neither marked required, so a size may hold just one of
 * them.
 */
#include "Public/data/records/HXSize.h"

#include "platform/json/json_mapping.h"

namespace corvella {

const corvella::platform::JsonMapping<HXSize>& HXSize::jsonMapping() {
  static const corvella::platform::JsonMapping<HXSize> mapping{
      {"width", &HXSize::width_},
      {"height", &HXSize::height_},
  };
  return mapping;
}

}  // namespace corvella
