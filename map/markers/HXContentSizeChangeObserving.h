#pragma once
// Lets an object follow the user's text-size step: it registers one callback, called with
// the new step after every update of the shared HXDynamicContentSizeHelper (on the main
// thread, where updates happen). Registering again replaces the callback; the callback
// ends when the object goes. Views and controls that scale their fonts derive from it.
#include <cstdint>
#include <functional>

#include "platform/foundation/export.h"
#include "platform/foundation/notification_center.h"

namespace corvella {

class CORVELLA_EXPORT HXContentSizeChangeObserving {
 public:
  using Callback = std::function<void(std::uint64_t)>;

  HXContentSizeChangeObserving() = default;
  HXContentSizeChangeObserving(const HXContentSizeChangeObserving&) = delete;
  HXContentSizeChangeObserving& operator=(const HXContentSizeChangeObserving&) = delete;
  virtual ~HXContentSizeChangeObserving() = default;

  // Stops any earlier callback; then, with a callback, starts calling it on each change.
  void hxsdk_onContentSizeChange(Callback callback);
  void hxsdk_stopMonitoringContentSizeChanges();
  // The shared helper's current step.
  std::uint64_t hxsdk_currentContentSize() const;
  const Callback& hxsdk_currentContentSizeChangeBlock() const { return callback_; }

 private:
  Callback callback_;
  platform::ObserverToken observation_;
};

}  // namespace corvella
