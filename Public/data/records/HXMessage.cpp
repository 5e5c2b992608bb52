#include "Public/data/records/HXMessage.h"

#include "Private/data/text/HXRecordText.h"

namespace corvella {

using namespace corvella::platform;

const JsonMapping<HXMessage>& HXMessage::jsonMapping() {
  static const JsonMapping<HXMessage> mapping{
      {"id", &HXMessage::messageId_, JsonRequired},
      {"beaconId", &HXMessage::beaconId_},
      {"locationId", &HXMessage::locationId_},
      {"title", &HXMessage::title_},
      {"content", &HXMessage::content_},
      {"icon", &HXMessage::imagePath_},
      {"maxPushTimes", &HXMessage::maxPushTimes_},
      {"pushInterval", &HXMessage::pushInterval_},
      {"notificationCount", &HXMessage::notificationCount_},
      {"geometry", &HXMessage::geometry_, JsonOptional, HXJsonObjectConversion()},
  };
  return mapping;
}

const JsonMapping<HXMessageDataset>& HXMessageDataset::jsonMapping() {
  static const JsonMapping<HXMessageDataset> mapping{{"list", &HXMessageDataset::list_, JsonRequired}};
  return mapping;
}

}  // namespace corvella
