#pragma once
// A message of the solution's messages module, shown when the user enters its beacon's
// region, and the list the messages endpoint answers.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/records/HXRecordImage.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/export.h"
#include "platform/json/json_mapping.h"

namespace corvella {

class CORVELLA_EXPORT HXMessage {
 public:
  const std::string& messageId() const { return messageId_; }
  void setMessageId(std::string v) { messageId_ = std::move(v); }
  // The beacon as uuid, major and minor joined by "-".
  const std::optional<std::string>& beaconId() const { return beaconId_; }
  void setBeaconId(std::optional<std::string> v) { beaconId_ = std::move(v); }
  const std::optional<std::string>& locationId() const { return locationId_; }
  void setLocationId(std::optional<std::string> v) { locationId_ = std::move(v); }
  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> v) { title_ = std::move(v); }
  const std::optional<std::string>& content() const { return content_; }
  void setContent(std::optional<std::string> v) { content_ = std::move(v); }
  const std::optional<std::string>& imagePath() const { return imagePath_; }
  void setImagePath(std::optional<std::string> v) { imagePath_ = std::move(v); }
  // Read from JSON only: the application cannot change how often a message is delivered.
  std::optional<std::int64_t> maxPushTimes() const { return maxPushTimes_; }
  std::optional<double> pushInterval() const { return pushInterval_; }
  std::optional<std::int64_t> notificationCount() const { return notificationCount_; }
  void setNotificationCount(std::optional<std::int64_t> v) { notificationCount_ = v; }
  const HXImagePtr& image() const { return image_; }
  void setImage(HXImagePtr v) { image_ = std::move(v); }
  const std::optional<nlohmann::json>& geometry() const { return geometry_; }
  void setGeometry(std::optional<nlohmann::json> v) { geometry_ = std::move(v); }
  const std::optional<corvella::platform::WallTime>& deliveredDate() const { return deliveredDate_; }
  void setDeliveredDate(std::optional<corvella::platform::WallTime> v) { deliveredDate_ = v; }

  // Takes what the backend says of the message from a newer copy of it: beacon, location,
  // title, content, image address, delivery limit, interval and geometry. The id and what
  // this device recorded (deliveries so far, the last delivery) stay; the image goes when
  // its address changed.
  void updateContentFrom(const HXMessage& newer);

  static const corvella::platform::JsonMapping<HXMessage>& jsonMapping();

 private:
  std::string messageId_;  // required
  std::optional<std::string> beaconId_;
  std::optional<std::string> locationId_;
  std::optional<std::string> title_;
  std::optional<std::string> content_;
  std::optional<std::string> imagePath_;
  std::optional<std::int64_t> maxPushTimes_;
  std::optional<double> pushInterval_;
  std::optional<std::int64_t> notificationCount_;
  HXImagePtr image_;  // not from JSON
  std::optional<nlohmann::json> geometry_;
  std::optional<corvella::platform::WallTime> deliveredDate_;  // not from JSON
};

// The messages endpoint's array, wrapped as {"list": ...}; one bad message fails the list.
class CORVELLA_EXPORT HXMessageDataset {
 public:
  const std::vector<std::shared_ptr<HXMessage>>& list() const { return list_; }
  void setList(std::vector<std::shared_ptr<HXMessage>> v) { list_ = std::move(v); }

  static const corvella::platform::JsonMapping<HXMessageDataset>& jsonMapping();

 private:
  std::vector<std::shared_ptr<HXMessage>> list_;  // required
};

}  // namespace corvella
