/*
 * Connects one callback to the shared helper's text-size property. The stored callback doubles as
 * the sign that an observation is running, so it is set before observing starts and cleared before
 * the observation is removed.
 */
#include "map/markers/HXContentSizeChangeObserving.h"

#include "map/markers/HXDynamicContentSizeHelper.h"
#include "platform/foundation/property_observation.h"

namespace corvella {

// An empty callback only ends the earlier one. Registering does not call the new callback; an
// owner that needs the present step reads hxsdk_currentContentSize itself.
void HXContentSizeChangeObserving::hxsdk_onContentSizeChange(Callback callback) {
  hxsdk_stopMonitoringContentSizeChanges();
  if (!callback) return;
  callback_ = std::move(callback);
  auto& helper = HXDynamicContentSizeHelper::sharedInstance();
  // The step is read from the helper when the change arrives, which works because the helper
  // announces a change after storing it.
  observation_ = platform::PropertyObservation::observe(platform::ObjectId(&helper),
                                                        HXDynamicContentSizeHelper::kDynamicTextSizeProperty,
                                                        [this](const platform::PropertyChange&) {
                                                          // A change that arrives after the callback was
                                                          // cleared is ignored.
                                                          if (callback_)
                                                            callback_(hxsdk_currentContentSize());
                                                        });
}

void HXContentSizeChangeObserving::hxsdk_stopMonitoringContentSizeChanges() {
  if (!callback_) return;
  callback_ = nullptr;
  observation_.remove();
}

std::uint64_t HXContentSizeChangeObserving::hxsdk_currentContentSize() const {
  return HXDynamicContentSizeHelper::sharedInstance().dynamicTextSize();
}

}  // namespace corvella
