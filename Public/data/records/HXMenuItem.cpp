/*
 * Maps a menu entry's text keys to its members; none is marked required, and one static mapping
 * serves all callers.
 */
#include "Public/data/records/HXMenuItem.h"

#include "platform/json/json_mapping.h"

namespace corvella {

const corvella::platform::JsonMapping<HXMenuItem>& HXMenuItem::jsonMapping() {
  static const corvella::platform::JsonMapping<HXMenuItem> mapping{
      {"categoryKey", &HXMenuItem::categoryKey_},
      {"menuImageUrl", &HXMenuItem::menuImageUrl_},
      {"iconUrl", &HXMenuItem::iconUrl_},
  };
  return mapping;
}

}  // namespace corvella
