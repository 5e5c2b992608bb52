#pragma once
// A scroll view: shows the part of its content (its subviews, laid out over contentSize)
// that starts at contentOffset, clipped to its bounds. The offset is the bounds origin.
//
// An animated scroll lands at its offset kScrollAnimationDuration later on the platform
// clock, from the main queue, and tells the delegate then; the offset reads the old value
// until it lands. A new offset, animated or not, replaces a scroll still under way.
#include <chrono>
#include <memory>

#include "platform/dispatch/clock.h"
#include "platform/dispatch/delayed_call.h"
#include "platform/foundation/export.h"
#include "platform/ui/view.h"

namespace corvella::platform {

class ScrollView;

class CORVELLA_EXPORT ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  // The content offset changed.
  virtual void scrollViewDidScroll(ScrollView&) {}
};

enum class ScrollIndicatorStyle { Default, Black, White };

inline constexpr Duration kScrollAnimationDuration = std::chrono::milliseconds(300);
// How long scroll indicators show after a flash.
inline constexpr Duration kScrollIndicatorFlashDuration = std::chrono::milliseconds(1000);

class CORVELLA_EXPORT ScrollView : public View {
 public:
  // Clips to its bounds; indicators on, of the default style.
  ScrollView();
  explicit ScrollView(const Rect& frame);
  ~ScrollView() override;

  const Size& contentSize() const { return contentSize_; }
  void setContentSize(const Size& size) { contentSize_ = size; }
  Point contentOffset() const { return bounds().origin; }
  // Scrolls at once; the delegate hears of it when the offset changed.
  void setContentOffset(const Point& offset);
  void setContentOffset(const Point& offset, bool animated);
  // Whether an animated scroll has yet to land.
  bool isScrollAnimating() const { return landing_.pending(); }

  // Held weakly.
  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
  ScrollIndicatorStyle indicatorStyle() const { return indicatorStyle_; }
  void setIndicatorStyle(ScrollIndicatorStyle style) { indicatorStyle_ = style; }
  // Shows the indicators of the directions the content reaches beyond the bounds in (and
  // that are switched on) for kScrollIndicatorFlashDuration.
  void flashScrollIndicators();
  // Whether the indicators show now (each is drawn only when its direction scrolls).
  bool isShowingScrollIndicators() const { return indicatorsShowing_; }

 protected:
  void drawOverSubviews(ImageContext& context) const override;

 private:
  DelayedCall landing_;
  DelayedCall indicatorFade_;
  Size contentSize_;
  std::weak_ptr<ScrollViewDelegate> delegate_;
  bool showsVertical_ = true;
  bool showsHorizontal_ = true;
  ScrollIndicatorStyle indicatorStyle_ = ScrollIndicatorStyle::Default;
  bool indicatorsShowing_ = false;
};

}  // namespace corvella::platform
