#pragma once
// The built-in floor selector: a column of square floor buttons, highest floor at the top,
// that the map control puts at the right edge of the map view. It shows the floors of the
// building in view, marks the floor shown (selected) and the floor the user is on (bold,
// in the user-floor colour), scrolls when the building has more floors than fit, with
// fading bands above and below while more buttons lie there, and tells its delegate of
// the user's picks. It never changes the map by itself.
//
// Sizes: the button size s is the larger of the width of "LLG" in the 12-point system
// font scaled by the user's text size (HXDynamicFont), and the selector's width (at least
// 34) minus twice the padding p (floorButtonBorderPadding, 1 at first). Buttons are s x s,
// p apart and p from the edges. Unless told not to (disableAutomaticLayoutManagement),
// the selector places itself in its superview: 4 points from its right edge, (w - 2p) x 4
// from its top (w: the selector's width, at least 34), as wide as one button and as high as
// the buttons that fit into maxHeight (0.8 x the superview's height unless set).
//
// Colours of the buttons are class-wide settings, shared by every selector. Fonts follow
// the user's text size; a change of it lays the selector out and rebuilds its buttons.
// Main thread only, but the class-wide settings may be changed from any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Public/data/records/HXBuilding.h"
#include "Public/data/records/HXFloor.h"
#include "map/floorselector/HXFloorButton.h"
#include "map/floorselector/HXFloorSelectorProtocol.h"
#include "map/markers/HXContentSizeChangeObserving.h"
#include "platform/dispatch/delayed_call.h"
#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/mapkit/map_view.h"
#include "platform/ui/gradient_layer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"

namespace corvella {

class CORVELLA_EXPORT HXFloorSelectorControl : public platform::View,
                                               public HXFloorSelectorProtocol,
                                               public platform::ScrollViewDelegate,
                                               public HXContentSizeChangeObserving {
 public:
  // The least width the sizes are worked out from.
  static constexpr double kMinimumWidth = 34;
  // Distance from the superview's right edge.
  static constexpr double kRightInset = 4;
  // The top is this many button widths below the superview's top.
  static constexpr double kTopInsetInButtons = 4;
  // The height the selector takes before it knows its buttons: room for this many.
  static constexpr int kInitialButtonRows = 6;
  static constexpr std::size_t kInitialMaxVisibleFloorButtons = 4;
  // Of the superview's height, when no maxHeight was set.
  static constexpr double kMaxHeightShareOfSuperview = 0.8;
  // After a rebuild, the selector scrolls to the floor shown this much later.
  static constexpr platform::Duration kScrollDelay = std::chrono::milliseconds(5);

  // A selector with no floors (hidden until it has buttons), laid out by constraints.
  static std::shared_ptr<HXFloorSelectorControl> init();
  ~HXFloorSelectorControl() override;

  // ---- what the map control uses ----------------------------------------------------------
  // updateFloors(building, false).
  void updateFloors(const std::shared_ptr<HXBuilding>& building) override;
  // Marks the floor as the one shown: its button is selected, the one of the floor shown
  // before is not. When a button carried the floor shown before, the delegate is told.
  void setFloor(double floor) override;
  // Takes the selector out of its superview.
  void deactivate() override;
  std::shared_ptr<HXFloorSelectorDelegate> delegate() const override { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HXFloorSelectorDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }

  // ---- showing floors ---------------------------------------------------------------------
  // Rebuilds the buttons for the building (none: no buttons) with its floor shown. The
  // building shown already is rebuilt only when its floor changed or `forceUpdate` is set.
  void updateFloors(const std::shared_ptr<HXBuilding>& building, bool forceUpdate);
  // The floor the user is on (none: not known): its button shows bold, in userFloorColor
  // (gray unless set).
  void setUserFloor(std::optional<double> floor);
  const std::optional<double>& userFloor() const { return userFloor_; }
  // Shows the next higher or lower floor of the building (as setFloor); nothing at the end.
  void up();
  void down();
  // Scrolls, animated, so that the button of the floor shown is in view.
  void scrollToCurrentFloor();
  // What the user's tap on a button does: selects it and tells the delegate, unless it is
  // the floor shown already.
  void notifyFloorSelect(HXFloorButton& button);

  // Becomes a subview of `view`, unless it is one already.
  void addToView(const std::shared_ptr<platform::View>& view);
  void addToMap(const std::shared_ptr<platform::MapView>& map) { addToView(map); }

  // An icon above the buttons, as high as the selector is wide; none removes it.
  std::shared_ptr<platform::Image> topIcon() const { return topImageView_->image(); }
  void setTopIcon(std::shared_ptr<platform::Image> icon);

  // ---- layout -----------------------------------------------------------------------------
  // Sizes and places the selector in its superview (unless disableAutomaticLayoutManagement),
  // then makes the scroll bands.
  void setupAutoLayout();
  void initScrollIndicators();
  // Fits the height to the buttons that fit into maxHeight and the content to the buttons.
  void updateLayout();
  void updateFrame() { updateLayout(); }
  double getDynamicButtonSize() const;
  // The width of "LLG" in the 12-point system font scaled by the user's text size.
  static double getDynamicWidthBasedOnDynamicFont();
  // The bands show as far as more buttons lie above or below the visible ones.
  void updateScrollIndicatorVisibility();

  // ---- button looks -----------------------------------------------------------------------
  std::shared_ptr<HXFloorButton> setupButtonWithFloor(const HXFloor& floor, std::size_t positionIndex);
  void selectButton(HXFloorButton& button) const;
  void deselectButton(HXFloorButton& button) const;
  void highlightUserFloorButton(HXFloorButton& button) const;

  // ---- state ------------------------------------------------------------------------------
  const std::vector<std::shared_ptr<HXFloor>>& floors() const { return floors_; }
  const std::vector<std::shared_ptr<HXFloorButton>>& buttons() const { return buttons_; }
  // None only once a rebuild without building cleared it.
  const std::optional<double>& currentFloor() const { return currentFloor_; }
  std::size_t nFloors() const { return nFloors_; }
  std::shared_ptr<HXBuilding> currentBuilding() const { return currentBuilding_.lock(); }
  bool disableAutomaticLayoutManagement() const { return disableAutomaticLayoutManagement_; }
  void setDisableAutomaticLayoutManagement(bool disable) { disableAutomaticLayoutManagement_ = disable; }
  // The most height the selector may take; 0 until set or taken from the superview.
  double maxHeight() const { return maxHeight_; }
  void setMaxHeight(double height) { maxHeight_ = height; }
  std::size_t maxVisibleFloorButtons() const { return maxVisibleFloorButtons_; }
  const std::shared_ptr<platform::ScrollView>& scrollview() const { return scrollview_; }
  // The buttons' parent: the scroll view.
  std::shared_ptr<platform::View> container() const { return scrollview_; }
  const std::shared_ptr<platform::ImageView>& topImageView() const { return topImageView_; }
  const std::shared_ptr<platform::View>& topScrollIndicator() const { return topScrollIndicator_; }
  const std::shared_ptr<platform::View>& bottomScrollIndicator() const { return bottomScrollIndicator_; }
  const std::shared_ptr<platform::GradientLayer>& topScrollIndicatorGradient() const { return topGradient_; }
  const std::shared_ptr<platform::GradientLayer>& bottomScrollIndicatorGradient() const {
    return bottomGradient_;
  }
  const std::shared_ptr<platform::LayoutConstraint>& heightConstraint() const { return heightConstraint_; }
  const std::shared_ptr<platform::LayoutConstraint>& widthConstraint() const { return widthConstraint_; }
  const std::shared_ptr<platform::LayoutConstraint>& xPositionConstraint() const {
    return xPositionConstraint_;
  }
  const std::shared_ptr<platform::LayoutConstraint>& yPositionConstraint() const {
    return yPositionConstraint_;
  }
  const std::shared_ptr<platform::LayoutConstraint>& topImageHeightConstraint() const {
    return topImageHeightConstraint_;
  }

  // ---- the view ---------------------------------------------------------------------------
  // Also colours the buttons' container.
  void setBackgroundColor(std::optional<platform::Color> color) override;
  // The content's width, and its height plus the icon's.
  platform::Size intrinsicContentSize() const override;
  void layoutSubviews() override;
  void didMoveToSuperview() override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;

  // ---- class-wide settings (any thread) ---------------------------------------------------
  // Titles of the buttons not selected; gray when none (tintColor once a button loses the
  // selection).
  static std::optional<platform::Color> floorButtonTitleColor();
  static void setFloorButtonTitleColor(std::optional<platform::Color> color);
  // The selected button's title; white when none.
  static std::optional<platform::Color> selectedFloorButtonTitleColor();
  static void setSelectedFloorButtonTitleColor(std::optional<platform::Color> color);
  // Background of the buttons not selected, white when none; also the selector's own.
  static std::optional<platform::Color> floorButtonBackgroundColor();
  static void setFloorButtonBackgroundColor(std::optional<platform::Color> color);
  // The selected button's background; selectedColor, else light gray, when none.
  static std::optional<platform::Color> selectedFloorButtonBackgroundColor();
  static void setSelectedFloorButtonBackgroundColor(std::optional<platform::Color> color);
  static std::optional<platform::Color> selectedColor();
  static void setSelectedColor(std::optional<platform::Color> color);
  // Titles of buttons losing the selection when floorButtonTitleColor is none; the
  // selector's background when floorButtonBackgroundColor is none.
  static std::optional<platform::Color> tintColor();
  static void setTintColor(std::optional<platform::Color> color);
  // The title of the user's floor button; gray is stored the first time a user floor is
  // set while it is none.
  static std::optional<platform::Color> userFloorColor();
  static void setUserFloorColor(std::optional<platform::Color> color);
  // The gap in points around and between buttons; 1 at first.
  static std::int64_t floorButtonBorderPadding();
  static void setFloorButtonBorderPadding(std::int64_t padding);

 private:
  HXFloorSelectorControl();
  // What init does once the selector is shared.
  void setUp();
  void replaceOwnSizeConstraints(double buttonSize, double padding);
  void replacePositionConstraints(platform::View& superview, double width, double padding);
  // A band over the buttons' top or bottom edge, fading towards the middle.
  std::shared_ptr<platform::View> makeScrollIndicator(
      const std::shared_ptr<platform::GradientLayer>& gradient);
  // How many whole buttons of size `buttonSize` fit into `height`; never below 0.
  static std::size_t buttonsFitting(double height, double buttonSize);
  // The position of the floor shown in `floors`; the number of floors when it is not there.
  std::size_t positionOfCurrentFloor() const;
  void moveBy(int step);
  // The step of a rebuild that waits for the layout: scrolls to the floor shown and flashes
  // the scroll indicator when not every floor fits.
  void scheduleScrollAfterRebuild(std::size_t floorCount);
  void removeAllButtons();

  std::vector<std::shared_ptr<HXFloor>> floors_;
  bool disableAutomaticLayoutManagement_ = false;
  std::weak_ptr<HXFloorSelectorDelegate> delegate_;
  std::optional<double> currentFloor_ = 0;
  std::size_t nFloors_ = 0;
  std::vector<std::shared_ptr<HXFloorButton>> buttons_;
  std::shared_ptr<platform::ImageView> topImageView_;
  double maxHeight_ = 0;
  std::shared_ptr<platform::LayoutConstraint> heightConstraint_;
  std::shared_ptr<platform::LayoutConstraint> widthConstraint_;
  std::shared_ptr<platform::LayoutConstraint> xPositionConstraint_;
  std::shared_ptr<platform::LayoutConstraint> yPositionConstraint_;
  std::shared_ptr<platform::ScrollView> scrollview_;
  std::size_t maxVisibleFloorButtons_ = kInitialMaxVisibleFloorButtons;
  std::shared_ptr<platform::View> topScrollIndicator_;
  std::shared_ptr<platform::View> bottomScrollIndicator_;
  std::shared_ptr<platform::GradientLayer> topGradient_;
  std::shared_ptr<platform::GradientLayer> bottomGradient_;
  std::shared_ptr<platform::LayoutConstraint> topImageHeightConstraint_;
  std::weak_ptr<HXBuilding> currentBuilding_;
  std::optional<double> userFloor_;
  platform::DelayedCall scrollAfterRebuild_;
};

}  // namespace corvella
