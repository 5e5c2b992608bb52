#pragma once
// What a subscription client reports, each on the client's own queue.
#include <memory>
#include <string>

#include "Public/data/LiveData/HXSubscriptionState.h"
#include "Public/data/LiveData/HXSubscriptionTopic.h"
#include "platform/foundation/error.h"
#include "platform/foundation/export.h"
#include "platform/net/http.h"

namespace corvella {

class CORVELLA_EXPORT HXSubscriptionClientDelegate {
 public:
  virtual ~HXSubscriptionClientDelegate() = default;
  // A message on a topic (the topic the broker names, not the subscribed filter).
  virtual void didReceiveMessage(const platform::Bytes& message, const std::string& topic) = 0;
  virtual void didUpdateState(HXSubscriptionState state) = 0;
  virtual void didSubscribe(const std::shared_ptr<const HXSubscriptionTopic>& topic) = 0;
  virtual void didUnsubscribe(const std::shared_ptr<const HXSubscriptionTopic>& topic) = 0;
  virtual void onSubscriptionError(const platform::HXError& error,
                                   const std::shared_ptr<const HXSubscriptionTopic>& topic) = 0;
  virtual void onUnsubscriptionError(const platform::HXError& error,
                                     const std::shared_ptr<const HXSubscriptionTopic>& topic) = 0;
  virtual void onError(const platform::HXError& error) = 0;
};

}  // namespace corvella
