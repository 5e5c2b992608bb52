#pragma once
// The user's text-size step, 1 (extra small) to 12 (the largest accessibility size), kept
// current from the application's preferred content-size category. 0 until the first
// update. Map labels, the floor selector and the directions renderer scale their fonts by
// it (HXDynamicFont) and follow its changes (HXContentSizeChangeObserving).
//
// The step is written on the main thread (where the category change is posted) and read
// from any thread. Observers of the property "dynamicTextSize" of the shared instance
// (platform/foundation/property_observation.h) are told after every update, whether or
// not the step changed.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/application.h"

namespace corvella {

class CORVELLA_EXPORT HXDynamicContentSizeHelper {
 public:
  static constexpr char kDynamicTextSizeProperty[] = "dynamicTextSize";

  // The instance of the process, made on first use: it takes the current category and
  // follows its changes from then on.
  static HXDynamicContentSizeHelper& sharedInstance();

  std::uint64_t dynamicTextSize() const { return step_.load(); }
  // Stores the step when it differs (observers are told by updateContentSize).
  void setDynamicTextSize(std::uint64_t step);

  std::function<void(std::uint64_t)> updateBlock() const;
  // Called with each new step before it is stored.
  void setUpdateBlock(std::function<void(std::uint64_t)> block);

  // Takes the step of the preferred category (a category outside the twelve sizes keeps
  // the current step), calls the update block, stores the step and tells the observers.
  void updateContentSize();

  // The step for a category; 0 for an unspecified one.
  static std::uint64_t textSizeForCategory(platform::ContentSizeCategory category);
  // "HXDynamicTextSize_XS" ... "HXDynamicTextSize_Accessibility_XXXL", "HXDynamicTextSize_Unknown"
  // for 0 and "HXDynamicTextSize=<n>" above 12.
  static std::string nameForTextSize(std::uint64_t step);

 private:
  HXDynamicContentSizeHelper();

  std::atomic<std::uint64_t> step_{0};
  mutable platform::Mutex mutex_;  // updateBlock_
  std::function<void(std::uint64_t)> updateBlock_ CORVELLA_GUARDED_BY(mutex_);
  platform::ObserverToken categoryObserver_;
};

}  // namespace corvella
