/*
 * Supplies a map style's JSON mapping, with both keys marked required although a style built from
 * a folder alone has no display name.
 */
#include "Public/data/records/HXMapStyle.h"

#include "platform/json/json_mapping.h"

namespace corvella {

using namespace corvella::platform;

const JsonMapping<HXMapStyle>& HXMapStyle::jsonMapping() {
  static const JsonMapping<HXMapStyle> mapping{
      {"folder", &HXMapStyle::folder_, JsonRequired},
      {"displayName", &HXMapStyle::displayName_, JsonRequired},
  };
  return mapping;
}

}  // namespace corvella
