/*
 * Fills an HXAppData from a JSON object in two steps: first the fields in the mapping table, then
 * the logging configuration, which that table does not cover.
 */
#include "Public/data/records/HXAppData.h"

#include "Private/data/text/HXRecordText.h"

namespace corvella {

using namespace corvella::platform;

std::shared_ptr<HXAppData> HXAppData::fromJson(const nlohmann::json& object, HXError* error) {
  auto appData = std::make_shared<HXAppData>();
  // A failed mapping ends here with null, before the logging configuration is read.
  if (!fillJsonFields(*appData, object, error)) return nullptr;
  const nlohmann::json* logConfig = jsonValueAtKeyPath(object, "logConfig");
  // A value of another type, such as a string, is also replaced by an empty object.
  appData->loggingConfig_ = HXLoggingConfig::initWithJsonDictionary(
      logConfig && logConfig->is_object() ? *logConfig : nlohmann::json::object());
  return appData;
}

const JsonMapping<HXAppData>& HXAppData::jsonMapping() {
  static const JsonMapping<HXAppData> mapping{
      {"colorPrimary", &HXAppData::colorPrimary_},
      {"colorPrimaryDark", &HXAppData::colorPrimaryDark_},
      {"colorAccent", &HXAppData::colorAccent_},
      {"menuInfo", &HXAppData::menuInfo_, JsonRequired, HXJsonObjectConversion()},
      {"venueImages", &HXAppData::venueImages_, JsonOptional, HXJsonObjectConversion()},
      {"appSettings", &HXAppData::appSettings_, JsonOptional, HXJsonObjectConversion()},
  };
  return mapping;
}

}  // namespace corvella
