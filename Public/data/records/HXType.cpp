/*
 * Maps a location type from JSON, marking the name and translated name as required while icon,
 * display rule, fields and restrictions may be absent.
 */
#include "Public/data/records/HXType.h"

namespace corvella {

using namespace corvella::platform;

const JsonMapping<HXType>& HXType::jsonMapping() {
  static const JsonMapping<HXType> mapping{
      {"name", &HXType::name_, JsonRequired},
      {"translatedName", &HXType::translatedName_, JsonRequired},
      {"icon", &HXType::icon_},
      {"displayRule", &HXType::displayRule_},
      {"fields", &HXType::fields_},
      {"restrictions", &HXType::restrictions_},
  };
  return mapping;
}

}  // namespace corvella
