#pragma once
// What the default location source asks of the live-data manager, as the entry class
// installs it: both calls go to the manager when one was made, and do nothing otherwise
// (without a manager there are no subscriptions to renew).
#include "Private/data/services/HXServices.h"

namespace corvella {

void fillLiveDataServicesFromManager(HXServices::LiveData& liveData);

}  // namespace corvella
