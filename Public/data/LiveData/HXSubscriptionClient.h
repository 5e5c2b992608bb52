#pragma once
// A client that subscribes to topics of a broker and reports to its delegate (held
// weakly). Every operation returns at once; results come through the delegate.
#include <memory>

#include "Public/data/LiveData/HXSubscriptionClientDelegate.h"
#include "Public/data/LiveData/HXSubscriptionState.h"
#include "Public/data/LiveData/HXSubscriptionTopic.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXSubscriptionClient {
 public:
  virtual ~HXSubscriptionClient() = default;
  // Connects; with `cleanSession` the broker forgets the client's earlier session.
  virtual void connect(bool cleanSession) = 0;
  virtual void disconnect() = 0;
  virtual void subscribe(const std::shared_ptr<const HXSubscriptionTopic>& topic) = 0;
  virtual void unsubscribe(const std::shared_ptr<const HXSubscriptionTopic>& topic) = 0;
  virtual void setDelegate(std::weak_ptr<HXSubscriptionClientDelegate> delegate) = 0;
  virtual HXSubscriptionState state() const = 0;
  // Stores a changed state and tells the delegate.
  virtual void setState(HXSubscriptionState state) = 0;
};

}  // namespace corvella
