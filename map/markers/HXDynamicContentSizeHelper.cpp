/*
 * Turns the platform's content-size category into a numbered step and announces it. The first use
 * of the shared instance reads the category, and each category notification then runs the same
 * update. An update goes in a fixed order: find the step, call the update block, store, tell the
 * observers.
 */
#include "map/markers/HXDynamicContentSizeHelper.h"

#include <array>

#include "platform/foundation/property_observation.h"

namespace corvella {

namespace {

using platform::ContentSizeCategory;

// Indexed by step, so the order must match the categories, with 0 for the unknown size.
constexpr std::array<const char*, 13> kNames = {
    "HXDynamicTextSize_Unknown",
    "HXDynamicTextSize_XS",
    "HXDynamicTextSize_S",
    "HXDynamicTextSize_M",
    "HXDynamicTextSize_L",
    "HXDynamicTextSize_XL",
    "HXDynamicTextSize_XXL",
    "HXDynamicTextSize_XXXL",
    "HXDynamicTextSize_Accessibility_M",
    "HXDynamicTextSize_Accessibility_L",
    "HXDynamicTextSize_Accessibility_XL",
    "HXDynamicTextSize_Accessibility_XXL",
    "HXDynamicTextSize_Accessibility_XXXL",
};

}  // namespace

HXDynamicContentSizeHelper& HXDynamicContentSizeHelper::sharedInstance() {
  static auto* helper = new HXDynamicContentSizeHelper();  // lives for the process
  return *helper;
}

HXDynamicContentSizeHelper::HXDynamicContentSizeHelper() {
  updateContentSize();
  categoryObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::kContentSizeCategoryDidChangeNotification,
      [this](const platform::Notification&) { updateContentSize(); });
}

// Calling this directly changes what readers see but tells no observer.
void HXDynamicContentSizeHelper::setDynamicTextSize(std::uint64_t step) {
  if (step_.load() != step) step_.store(step);
}

std::function<void(std::uint64_t)> HXDynamicContentSizeHelper::updateBlock() const {
  platform::MutexLock lock(mutex_);
  return updateBlock_;
}

void HXDynamicContentSizeHelper::setUpdateBlock(std::function<void(std::uint64_t)> block) {
  platform::MutexLock lock(mutex_);
  updateBlock_ = std::move(block);
}

void HXDynamicContentSizeHelper::updateContentSize() {
  // Starts from the stored step, so an unspecified category, which maps to 0, leaves it unchanged.
  std::uint64_t step = step_.load();
  if (const auto fromCategory =
          textSizeForCategory(platform::Application::shared().preferredContentSizeCategory()))
    step = fromCategory;
  // updateBlock returns a copy, so the block runs without the mutex and may itself call
  // setUpdateBlock. During the call dynamicTextSize still returns the old step.
  if (const auto block = updateBlock()) block(step);
  const platform::ObjectId self(this);
  platform::PropertyObservation::willChangeProperty(self, kDynamicTextSizeProperty);
  // The store must come before didChangeProperty, because HXContentSizeChangeObserving reads the
  // step from here when it is told.
  setDynamicTextSize(step);
  platform::PropertyObservation::didChangeProperty(self, kDynamicTextSizeProperty);
}

std::uint64_t HXDynamicContentSizeHelper::textSizeForCategory(ContentSizeCategory category) {
  // The categories are listed smallest first, right after Unspecified: their steps are
  // their places.
  static_assert(static_cast<int>(ContentSizeCategory::ExtraSmall) == 1 &&
                static_cast<int>(ContentSizeCategory::AccessibilityExtraExtraExtraLarge) == 12);
  // The assertion above ties the ends of the scale: ExtraSmall is step 1 and the largest
  // accessibility size is step 12.
  return static_cast<std::uint64_t>(category) - static_cast<std::uint64_t>(ContentSizeCategory::Unspecified);
}

std::string HXDynamicContentSizeHelper::nameForTextSize(std::uint64_t step) {
  if (step < kNames.size()) return kNames[step];
  return "HXDynamicTextSize=" + std::to_string(step);
}

}  // namespace corvella
