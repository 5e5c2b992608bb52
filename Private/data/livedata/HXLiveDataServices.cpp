/*
 * Each hook looks the manager up when called, not when installed, so a manager made later is still
 * reached and none is created just to be notified.
 */
#include "Private/data/livedata/HXLiveDataServices.h"

#include "Public/data/LiveData/HXLiveDataManager.h"

namespace corvella {

void fillLiveDataServicesFromManager(HXServices::LiveData& liveData) {
  liveData.invalidateSubscriptionState = [] {
    if (auto manager = HXLiveDataManager::existingInstance()) manager->invalidateSubscriptionState();
  };
  liveData.updateSubscriptions = [] {
    if (auto manager = HXLiveDataManager::existingInstance()) manager->updateSubscriptions();
  };
}

}  // namespace corvella
