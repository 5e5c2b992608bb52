#pragma once
// The topic under which the wireless positioning service publishes the positions of one
// device of one tenant: "ciscodna/<tenant id>/<device id>/position". The application
// subscribes to it itself and reads each message with
// HXPositionResult::initWithWirelessPositionData.
#include <memory>
#include <string>

#include "Public/data/LiveData/HXSubscriptionTopic.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXWirelessPositionTopic : public HXSubscriptionTopic {
 public:
  HXWirelessPositionTopic() = default;
  HXWirelessPositionTopic(std::string tenantId, std::string deviceId);

  // A topic text of four levels or more, split at "/": the second level is the tenant id,
  // the third the device id (the first and fourth are not examined). None for a text of
  // fewer than four levels.
  static std::shared_ptr<HXWirelessPositionTopic> initWithTopicString(const std::string& topic);

  const std::string& deviceId() const { return deviceId_; }
  void setDeviceId(std::string v) { deviceId_ = std::move(v); }
  const std::string& tenantId() const { return tenantId_; }
  void setTenantId(std::string v) { tenantId_ = std::move(v); }

  // "ciscodna/<tenant id>/<device id>/position"
  std::string topicString() const override;

 private:
  std::string deviceId_;
  std::string tenantId_;
};

}  // namespace corvella
