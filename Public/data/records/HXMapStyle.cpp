#include "Public/data/records/HXMapStyle.h"

using namespace corvella::platform;

const JsonMapping<HXMapStyle>& HXMapStyle::jsonMapping() {
  static const JsonMapping<HXMapStyle> mapping{
      {"folder", &HXMapStyle::folder_, JsonRequired},
      {"displayName", &HXMapStyle::displayName_, JsonRequired},
  };
  return mapping;
}
