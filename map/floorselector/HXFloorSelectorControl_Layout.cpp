// The built-in floor selector's sizes and place, its scroll bands and scrolling.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "map/floorselector/HXFloorSelectorControl.h"
#include "map/markers/HXDynamicFont.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_measuring.h"
#include "platform/ui/layer.h"

namespace corvella {

using platform::Color;
using platform::LayoutConstraint;

namespace {

// The text whose width in the small title font the buttons are at least.
constexpr char kWidestShortTitle[] = "LLG";
constexpr double kWidestShortTitleFontSize = 12;

// The bands: white, fading from the buttons' edge towards the middle.
constexpr double kBandSideInset = 1.0;
const std::vector<double> kFadeAlphas = {1.0, 0.95, 0.8, 0.7, 0.6, 0};
const std::vector<double> kFadeLocations = {0, 0.1, 0.37, 0.45, 0.55, 1};

std::vector<Color> whites(const std::vector<double>& alphas) {
  std::vector<Color> colors;
  for (const double alpha : alphas) colors.emplace_back(1, 1, 1, alpha);
  return colors;
}

// How much of a band shows when `hidden` points of buttons lie beyond the visible ones.
double bandAlpha(double hidden, double buttonSize) {
  // With buttons of 32 points, 8 hidden points give an alpha of 0.25, and 32 or more give 1. The
  // test for a positive size keeps the division away from zero.
  return buttonSize > 0 ? std::min(buttonSize, hidden) / buttonSize : 0;
}

}  // namespace

// Nothing is cached: each call measures again with the font for the current text size, so sizes
// worked out after a change of it follow at once.
double HXFloorSelectorControl::getDynamicWidthBasedOnDynamicFont() {
  platform::TextAttributes attributes;
  attributes.font =
      HXDynamicFont::dynamicFontBasedOnFont(platform::Font::systemFont(kWidestShortTitleFontSize));
  return platform::sizeOfText(kWidestShortTitle, attributes).width;
}

// A selector not laid out yet has width 0, which counts as 34; with a padding of 1 that leaves 32,
// unless the text is wider. The result is stable: if the text needs 40, the width constraint
// becomes 42, and 42 - 2 gives 40 again.
double HXFloorSelectorControl::getDynamicButtonSize() const {
  const double width = std::max(frame().size.width, kMinimumWidth);
  const auto padding = static_cast<double>(floorButtonBorderPadding());
  return std::max(getDynamicWidthBasedOnDynamicFont(), width - 2 * padding);
}

std::size_t HXFloorSelectorControl::buttonsFitting(double height, double buttonSize) {
  // Only whole buttons count: 200 / 32 is 6.25, so 6. A button size of 0 gives infinity or NaN
  // here, and the tests below turn both into 0; the first is written with a negation because each
  // comparison with NaN is false.
  const double count = std::floor(height / buttonSize);
  // A height below one button (an icon taller than the room, say) fits none; so does a
  // button size that is no positive number.
  if (!(count >= 1) || !(buttonSize > 0)) return 0;
  // Converting a double that is too large for the integer type is undefined, so the count is
  // capped before the cast.
  constexpr auto kMost = std::numeric_limits<std::uint32_t>::max();
  return count < kMost ? static_cast<std::size_t>(count) : kMost;
}

// ---- placing ----------------------------------------------------------------------------

void HXFloorSelectorControl::setupAutoLayout() {
  // The flag leaves out only the constraints for size and place; the scroll bands are made either
  // way.
  if (!disableAutomaticLayoutManagement_) {
    const auto padding = static_cast<double>(floorButtonBorderPadding());
    const double buttonSize = getDynamicButtonSize();
    const double width = std::max(frame().size.width, kMinimumWidth);
    replaceOwnSizeConstraints(buttonSize, padding);
    // The position hangs on the superview's anchors, so without a superview only the selector's
    // own size is constrained, and this has to run again once there is one.
    if (const auto parent = superview()) replacePositionConstraints(*parent, width, padding);
  }
  initScrollIndicators();
}

// The old pair is switched off first, or two heights and two widths would compete. With a button
// size of 32 and a padding of 1 the height starts at 33 * 6 + 1 = 199 and the width at 34;
// updateLayout later changes the constant of the height constraint kept here.
void HXFloorSelectorControl::replaceOwnSizeConstraints(double buttonSize, double padding) {
  if (heightConstraint_) heightConstraint_->setActive(false);
  if (widthConstraint_) widthConstraint_->setActive(false);
  heightConstraint_ =
      heightAnchor().constraintEqualToConstant((buttonSize + padding) * kInitialButtonRows + padding);
  widthConstraint_ = widthAnchor().constraintEqualToConstant(2 * padding + buttonSize);
  heightConstraint_->setPriority(LayoutConstraint::kPriorityDefaultHigh);
  widthConstraint_->setPriority(LayoutConstraint::kPriorityDefaultHigh);
  LayoutConstraint::activate({heightConstraint_, widthConstraint_});
}

// The top depends on the width passed in and not on the button size: a width of 34 with a padding
// of 1 puts it 32 * 4 = 128 points down, even when large text makes the buttons wider than 32. The
// right inset is negated because it leads inwards from the parent's right edge.
void HXFloorSelectorControl::replacePositionConstraints(platform::View& parent, double width,
                                                        double padding) {
  if (xPositionConstraint_) xPositionConstraint_->setActive(false);
  if (yPositionConstraint_) yPositionConstraint_->setActive(false);
  xPositionConstraint_ = rightAnchor().constraintEqualTo(parent.rightAnchor(), -kRightInset);
  yPositionConstraint_ =
      topAnchor().constraintEqualTo(parent.topAnchor(), (width - 2 * padding) * kTopInsetInButtons);
  xPositionConstraint_->setPriority(LayoutConstraint::kPriorityDefaultHigh);
  yPositionConstraint_->setPriority(LayoutConstraint::kPriorityDefaultHigh);
  LayoutConstraint::activate({xPositionConstraint_, yPositionConstraint_});
}

// ---- the scroll bands -------------------------------------------------------------------

void HXFloorSelectorControl::initScrollIndicators() {
  // setupAutoLayout may run repeatedly; without this check each run would lay another pair of
  // bands over the buttons.
  if (topScrollIndicator_ || bottomScrollIndicator_) return;
  const double buttonSize = getDynamicButtonSize();

  topGradient_ = std::make_shared<platform::GradientLayer>();
  topGradient_->setColors(whites(kFadeAlphas));
  topGradient_->setLocations(kFadeLocations);
  topScrollIndicator_ = makeScrollIndicator(topGradient_);
  // makeScrollIndicator has already added the band as a subview, which these constraints need, as
  // they tie it to the selector and the scroll view. The top band hangs from the scroll view and
  // the bottom one from the selector's own lower edge.
  LayoutConstraint::activate({
      topScrollIndicator_->widthAnchor().constraintEqualTo(widthAnchor(), -2 * kBandSideInset),
      topScrollIndicator_->heightAnchor().constraintEqualToConstant(buttonSize),
      topScrollIndicator_->topAnchor().constraintEqualTo(scrollview_->topAnchor()),
      topScrollIndicator_->leftAnchor().constraintEqualTo(leftAnchor(), kBandSideInset),
  });

  // The same fade mirrored: transparent above, white at the bottom edge.
  std::vector<double> alphas(kFadeAlphas.rbegin(), kFadeAlphas.rend());
  // Locations have to ascend, so they are both reversed and subtracted from 1: 0.1 with alpha 0.95
  // becomes 0.9, still with 0.95.
  std::vector<double> locations;
  for (auto at = kFadeLocations.rbegin(); at != kFadeLocations.rend(); ++at) locations.push_back(1 - *at);
  bottomGradient_ = std::make_shared<platform::GradientLayer>();
  bottomGradient_->setColors(whites(alphas));
  bottomGradient_->setLocations(std::move(locations));
  bottomScrollIndicator_ = makeScrollIndicator(bottomGradient_);
  LayoutConstraint::activate({
      bottomScrollIndicator_->widthAnchor().constraintEqualTo(widthAnchor(), -2 * kBandSideInset),
      bottomScrollIndicator_->heightAnchor().constraintEqualToConstant(buttonSize),
      bottomScrollIndicator_->topAnchor().constraintEqualTo(bottomAnchor(), -buttonSize),
      bottomScrollIndicator_->leftAnchor().constraintEqualTo(leftAnchor(), kBandSideInset),
  });

  // Gives the new bands their bounds now, which updateLayout copies to the gradients.
  layoutIfNeeded();
}

std::shared_ptr<platform::View> HXFloorSelectorControl::makeScrollIndicator(
    const std::shared_ptr<platform::GradientLayer>& gradient) {
  auto band = std::make_shared<platform::View>();
  // The bands lie over the outermost buttons, so they must let taps through to them.
  band->setUserInteractionEnabled(false);
  band->setOpaque(false);
  band->setTranslatesAutoresizingMaskIntoConstraints(false);
  band->layer()->insertSublayer(gradient, 0);
  addSubview(band);
  return band;
}

void HXFloorSelectorControl::updateScrollIndicatorVisibility() {
  // updateLayout also runs before the bands exist.
  if (!topScrollIndicator_ || !bottomScrollIndicator_) return;
  const double buttonSize = getDynamicButtonSize();
  // The offset is what is hidden above. With a content height of 331, a visible height of 199 and
  // an offset of 16, 116 points remain below: the top band gets 16 / 32 = 0.5 and the bottom band
  // 1.
  const double offset = scrollview_->contentOffset().y;
  const double below = scrollview_->contentSize().height - (offset + scrollview_->frame().size.height);
  topScrollIndicator_->setAlpha(bandAlpha(offset, buttonSize));
  bottomScrollIndicator_->setAlpha(bandAlpha(below, buttonSize));
}

void HXFloorSelectorControl::scrollViewDidScroll(platform::ScrollView&) { updateScrollIndicatorVisibility(); }

// ---- layout -----------------------------------------------------------------------------

void HXFloorSelectorControl::layoutSubviews() {
  platform::View::layoutSubviews();
  const auto parent = superview();
  // 0 stands for not set. A height taken here is kept in later passes, since it is no longer 0;
  // setting 0 again makes the next pass take it anew.
  if (parent && maxHeight_ == 0) maxHeight_ = kMaxHeightShareOfSuperview * parent->frame().size.height;
  updateLayout();
}

void HXFloorSelectorControl::updateLayout() {
  setHidden(buttons_.empty());
  const double iconHeight = topImageView_->image() ? topImageView_->frame().size.width : 0;
  topImageHeightConstraint_->setConstant(iconHeight);

  const auto buttonSize = static_cast<float>(getDynamicButtonSize());
  const auto padding = static_cast<double>(floorButtonBorderPadding());
  // This first count, from the height allowed, only serves to choose the height to ask for. For
  // ten buttons of 32, a padding of 1, no icon and 200 points allowed, 6 fit: the height becomes
  // 199 and the content 331.
  maxVisibleFloorButtons_ = buttonsFitting(maxHeight_ - iconHeight, buttonSize);
  const double contentHeight = (buttonSize + padding) * static_cast<double>(buttons_.size()) + padding;
  const std::size_t visible = std::min(maxVisibleFloorButtons_, buttons_.size());
  if (heightConstraint_) {
    const double height = iconHeight + (buttonSize + padding) * static_cast<double>(visible) + padding;
    // layoutSubviews calls this method, so asking for another pass without a change would keep the
    // layout running forever.
    if (height != heightConstraint_->constant()) {
      heightConstraint_->setConstant(height);
      setNeedsLayout();
    }
  }
  // What fits the height the selector has now: the one it asked for may come only with the
  // next layout pass.
  maxVisibleFloorButtons_ = buttonsFitting(frame().size.height - iconHeight, buttonSize);

  if (scrollview_->contentSize().height != contentHeight) {
    scrollview_->setContentSize({frame().size.width, contentHeight});
    invalidateIntrinsicContentSize();
  }
  // Layers take no part in the constraints, so the gradients are fitted to their bands by hand.
  // The alphas come last because they depend on the content size set above.
  if (topGradient_) topGradient_->setFrame(topScrollIndicator_->bounds());
  if (bottomGradient_) bottomGradient_->setFrame(bottomScrollIndicator_->bounds());
  updateScrollIndicatorVisibility();
}

platform::Size HXFloorSelectorControl::intrinsicContentSize() const {
  // Before the icon's constraint exists, the icon counts as 0 high.
  const double iconHeight = topImageHeightConstraint_ ? topImageHeightConstraint_->constant() : 0;
  return {scrollview_->contentSize().width, scrollview_->contentSize().height + iconHeight};
}

// ---- scrolling --------------------------------------------------------------------------

void HXFloorSelectorControl::scrollToCurrentFloor() {
  // Signed numbers, because count - visible can be negative: 3 floors with room for 5 would wrap
  // around if unsigned.
  const auto position = static_cast<std::int64_t>(positionOfCurrentFloor());
  const auto count = static_cast<std::int64_t>(floors_.size());
  const auto visible = static_cast<std::int64_t>(maxVisibleFloorButtons_);
  // The first button in view: the top while the floor is among the first buttons, the last
  // page when it is among the last, else the floor in the middle.
  std::int64_t first = 0;
  // With 10 floors and 5 visible, positions 0 to 3 show the top, 6 and above the last page from 5,
  // and position 4 gives 4 - 3 = 1, so buttons 1 to 5 are in view.
  if (count <= visible || position < visible - 1) {
    first = 0;
  } else if (position > count - visible) {
    first = count - visible;
  } else {
    first = position - (visible + 1) / 2;
  }
  // With room for one button and the floor at position 0, the middle case gives -1.
  first = std::max<std::int64_t>(first, 0);

  const auto padding = static_cast<double>(floorButtonBorderPadding());
  // The top of button 2, for a size of 32 and a padding of 1, is 1 + 2 * 33 = 67. An offset that
  // is right already starts no animation.
  const double wanted = padding + static_cast<double>(first) * (getDynamicButtonSize() + padding);
  if (scrollview_->contentOffset().y != wanted) scrollview_->setContentOffset({0, wanted}, true);
}

}  // namespace corvella
