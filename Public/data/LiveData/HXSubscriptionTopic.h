#pragma once
// A topic a subscription client can subscribe to: live-data topics and the wireless
// positioning service's topics. Each kind is made from its text by its own constructor and
// gives its text back.
#include <string>

#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXSubscriptionTopic {
 public:
  virtual ~HXSubscriptionTopic() = default;
  // The topic's text, as subscribed to.
  virtual std::string topicString() const = 0;
};

}  // namespace corvella
