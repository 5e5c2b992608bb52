#pragma once
// What the application hears from the live-data manager. Every operation has an empty
// default, so a delegate implements only what it needs. Threads: live updates,
// subscription confirmations and the errors of state requests come on the main queue;
// the other calls on the queue that caused them (see HXLiveDataManager).
#include <memory>

#include "Public/data/LiveData/HXLiveDataInfo.h"
#include "Public/data/LiveData/HXLiveUpdate.h"
#include "Public/data/LiveData/HXLiveUpdateTopic.h"
#include "Public/data/LiveData/HXSubscriptionState.h"
#include "Public/data/base/HXError.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXLiveDataManagerDelegate {
 public:
  virtual ~HXLiveDataManagerDelegate() = default;
  virtual void didReceiveLiveUpdate(const std::shared_ptr<HXLiveUpdate>& /*update*/) {}
  virtual void didReceiveLiveDataInfo(const std::shared_ptr<HXLiveDataInfo>& /*info*/) {}
  virtual void didUpdateState(HXSubscriptionState /*state*/) {}
  virtual void didSubscribe(const std::shared_ptr<const HXLiveUpdateTopic>& /*topic*/) {}
  virtual void didUnsubscribe(const std::shared_ptr<const HXLiveUpdateTopic>& /*topic*/) {}
  virtual void onSubscriptionError(const HXError& /*error*/,
                                   const std::shared_ptr<const HXLiveUpdateTopic>& /*topic*/) {}
  virtual void onUnsubscriptionError(const HXError& /*error*/,
                                     const std::shared_ptr<const HXLiveUpdateTopic>& /*topic*/) {}
  virtual void onError(const HXError& /*error*/) {}
};

}  // namespace corvella
