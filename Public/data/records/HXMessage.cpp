/*
 * Merges a newer copy of a message into one already held, and maps both a message and the list of
 * messages from JSON.
 */
#include "Public/data/records/HXMessage.h"

#include "Private/data/text/HXRecordText.h"

namespace corvella {

using namespace corvella::platform;

void HXMessage::updateContentFrom(const HXMessage& newer) {
  // Compare before imagePath_ is overwritten below; afterwards the two paths would be equal and
  // the old picture would stay with the new address.
  if (imagePath_ != newer.imagePath_) image_.reset();
  beaconId_ = newer.beaconId_;
  locationId_ = newer.locationId_;
  title_ = newer.title_;
  content_ = newer.content_;
  imagePath_ = newer.imagePath_;
  // notificationCount_ is left out of this merge although the mapping reads it from JSON, so the
  // count held here survives.
  maxPushTimes_ = newer.maxPushTimes_;
  pushInterval_ = newer.pushInterval_;
  geometry_ = newer.geometry_;
}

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
