// The built-in floor selector: creation, the floors shown, the user's picks and the looks
// of the buttons.
#include "map/floorselector/HXFloorSelectorControl.h"

#include <algorithm>

#include "map/markers/HXDynamicFont.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/number_text.h"
#include "platform/graphics/font.h"
#include "platform/ui/layer.h"

namespace corvella {

using platform::Color;
using platform::Font;
using platform::LayoutConstraint;

namespace {

// The platform's named colours.
const Color kWhite(1, 1, 1);
const Color kGray(0.5, 0.5, 0.5);
const Color kLightGray(2.0 / 3, 2.0 / 3, 2.0 / 3);
const Color kBlack(0, 0, 0);

constexpr double kShadowRadius = 8.0;
constexpr double kShadowOpacity = 0.25;

// Title fonts: short titles ("1", "B2") large, longer ones ("B12", "Lobby") small.
constexpr double kTitleFontSize = 16;
constexpr double kLongTitleFontSize = 12;
constexpr std::size_t kLongTitleCharacters = 3;

// The title's characters (not bytes) of a UTF-8 text.
std::size_t characterCount(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](unsigned char byte) { return (byte & 0xC0) != 0x80; }));
}

// The first colour that is set.
std::optional<Color> firstSet(std::optional<Color> first, std::optional<Color> second) {
  return first ? first : second;
}

Font titleFontFor(const HXFloorButton& button) {
  const auto title = button.titleForState(platform::ControlState::Normal).value_or("");
  const double size = characterCount(title) < kLongTitleCharacters ? kTitleFontSize : kLongTitleFontSize;
  return HXDynamicFont::dynamicFontBasedOnFont(Font::systemFont(size));
}

}  // namespace

HXFloorSelectorControl::HXFloorSelectorControl()
    : platform::View(platform::Rect{}),
      topImageView_(std::make_shared<platform::ImageView>()),
      scrollview_(std::make_shared<platform::ScrollView>()) {}

std::shared_ptr<HXFloorSelectorControl> HXFloorSelectorControl::init() {
  std::shared_ptr<HXFloorSelectorControl> selector(new HXFloorSelectorControl());
  selector->setUp();
  return selector;
}

void HXFloorSelectorControl::setUp() {
  const auto self = std::static_pointer_cast<HXFloorSelectorControl>(shared_from_this());
  setTranslatesAutoresizingMaskIntoConstraints(false);

  scrollview_->setDelegate(self);
  scrollview_->setShowsVerticalScrollIndicator(true);
  scrollview_->setIndicatorStyle(platform::ScrollIndicatorStyle::Black);
  scrollview_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(scrollview_);

  layer()->setShadowRadius(kShadowRadius);
  layer()->setShadowColor(kBlack);
  layer()->setShadowOpacity(kShadowOpacity);

  topImageView_->setContentMode(platform::ContentMode::Center);
  topImageView_->setClipsToBounds(true);
  topImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(topImageView_);
  topImageHeightConstraint_ = topImageView_->heightAnchor().constraintEqualToConstant(0);
  LayoutConstraint::activate({
      topImageView_->widthAnchor().constraintEqualTo(widthAnchor()),
      topImageView_->topAnchor().constraintEqualTo(topAnchor()),
      topImageView_->leftAnchor().constraintEqualTo(leftAnchor()),
      topImageHeightConstraint_,
  });

  const auto padding = static_cast<double>(floorButtonBorderPadding());
  LayoutConstraint::activate({
      scrollview_->widthAnchor().constraintEqualTo(widthAnchor()),
      scrollview_->topAnchor().constraintEqualTo(topImageView_->bottomAnchor(), padding),
      scrollview_->bottomAnchor().constraintEqualTo(bottomAnchor()),
      scrollview_->leftAnchor().constraintEqualTo(leftAnchor()),
  });

  // A new text size changes the button size and the title fonts: place and rebuild.
  std::weak_ptr<HXFloorSelectorControl> weakSelf = self;
  hxsdk_onContentSizeChange([weakSelf](std::uint64_t) {
    const auto selector = weakSelf.lock();
    if (!selector || !selector->superview()) return;
    selector->setupAutoLayout();
    selector->updateLayout();
    selector->updateFloors(selector->currentBuilding(), true);
  });
}

HXFloorSelectorControl::~HXFloorSelectorControl() {
  hxsdk_stopMonitoringContentSizeChanges();
  scrollAfterRebuild_.cancel();
}

// ---- the floors shown -------------------------------------------------------------------

void HXFloorSelectorControl::updateFloors(const std::shared_ptr<HXBuilding>& building) {
  updateFloors(building, false);
}

void HXFloorSelectorControl::updateFloors(const std::shared_ptr<HXBuilding>& building, bool forceUpdate) {
  if (!building) {
    removeAllButtons();
    setNeedsLayout();  // the next layout pass hides the selector, even when no rebuild follows
  }
  if (building == currentBuilding_.lock()) {
    const bool floorChanged = building && currentFloor_ != building->currentFloor();
    if (!floorChanged && !forceUpdate) return;
  } else {
    currentBuilding_ = building;
  }

  floors_.clear();
  nFloors_ = building ? building->getFloors() : 0;
  currentFloor_ = building ? std::optional<double>(building->currentFloor()) : std::nullopt;
  removeAllButtons();
  if (const auto background = firstSet(floorButtonBackgroundColor(), tintColor()))
    setBackgroundColor(background);
  if (building) {
    floors_ = building->getFloorArray();
    for (std::size_t i = 0; i < floors_.size(); ++i) buttons_.push_back(setupButtonWithFloor(*floors_[i], i));
  }
  updateLayout();
  scheduleScrollAfterRebuild(nFloors_);
}

void HXFloorSelectorControl::removeAllButtons() {
  for (const auto& button : buttons_) button->removeFromSuperview();
  buttons_.clear();
}

// The scroll needs the selector sized to its new buttons (how many are in view), so it
// comes a moment later, after a layout pass.
void HXFloorSelectorControl::scheduleScrollAfterRebuild(std::size_t floorCount) {
  scrollAfterRebuild_.cancel();
  std::weak_ptr<HXFloorSelectorControl> weakSelf =
      std::static_pointer_cast<HXFloorSelectorControl>(shared_from_this());
  scrollAfterRebuild_ =
      platform::DelayedCall::schedule(platform::DispatchQueue::main(), kScrollDelay, [weakSelf, floorCount] {
        const auto selector = weakSelf.lock();
        if (!selector) return;
        selector->layoutIfNeeded();
        selector->scrollToCurrentFloor();
        if (floorCount > selector->maxVisibleFloorButtons_) selector->scrollview_->flashScrollIndicators();
      });
}

void HXFloorSelectorControl::setFloor(double floor) {
  if (!currentFloor_ || floor == *currentFloor_) return;
  bool shownBefore = false;
  for (const auto& button : buttons_) {
    const double index = button->floorIndex();
    if (index == floor) selectButton(*button);
    if (index == *currentFloor_) {
      deselectButton(*button);
      shownBefore = true;
    }
    if (userFloor_ && index == *userFloor_) highlightUserFloorButton(*button);
  }
  // The state follows the buttons in every case, so that the floor selected on screen is
  // the one the selector reports as shown; only a change the user could see is told.
  currentFloor_ = floor;
  if (!shownBefore) return;
  if (const auto listener = delegate()) listener->floorHasChanged(floor);
}

void HXFloorSelectorControl::notifyFloorSelect(HXFloorButton& button) {
  const double picked = button.floorIndex();
  if (currentFloor_ && picked == *currentFloor_) return;
  selectButton(button);
  for (const auto& other : buttons_) {
    const double index = other->floorIndex();
    if (currentFloor_ && index == *currentFloor_) deselectButton(*other);
    if (userFloor_ && index == *userFloor_) highlightUserFloorButton(*other);
  }
  currentFloor_ = picked;
  if (const auto listener = delegate()) listener->floorHasChanged(picked);
}

void HXFloorSelectorControl::setUserFloor(std::optional<double> floor) {
  if (!userFloorColor()) setUserFloorColor(kGray);
  userFloor_ = floor;
  for (const auto& button : buttons_) {
    const double index = button->floorIndex();
    deselectButton(*button);
    if (currentFloor_ && index == *currentFloor_) selectButton(*button);
    if (floor && index == *floor) highlightUserFloorButton(*button);
  }
}

std::size_t HXFloorSelectorControl::positionOfCurrentFloor() const {
  const auto at = std::find_if(floors_.begin(), floors_.end(), [this](const auto& floor) {
    return currentFloor_ && floor->zIndex() == currentFloor_;
  });
  return static_cast<std::size_t>(at - floors_.begin());
}

void HXFloorSelectorControl::up() { moveBy(-1); }
void HXFloorSelectorControl::down() { moveBy(1); }

// Floors run from the highest down: one position back is one floor up.
void HXFloorSelectorControl::moveBy(int step) {
  const std::size_t position = positionOfCurrentFloor();
  if (position >= floors_.size()) return;
  if (step < 0 && position == 0) return;
  const std::size_t target = step < 0 ? position - 1 : position + 1;
  if (target >= floors_.size()) return;
  setFloor(floors_[target]->zIndex().value_or(0));
}

// ---- the view ---------------------------------------------------------------------------

void HXFloorSelectorControl::addToView(const std::shared_ptr<platform::View>& view) {
  if (view && superview() != view) view->addSubview(shared_from_this());
}

void HXFloorSelectorControl::deactivate() { removeFromSuperview(); }

void HXFloorSelectorControl::didMoveToSuperview() {
  if (superview()) setupAutoLayout();
}

void HXFloorSelectorControl::setBackgroundColor(std::optional<Color> color) {
  platform::View::setBackgroundColor(color);
  if (scrollview_) scrollview_->setBackgroundColor(color);
}

void HXFloorSelectorControl::setTopIcon(std::shared_ptr<platform::Image> icon) {
  const double wanted = icon ? topImageView_->frame().size.width : 0;
  topImageView_->setImage(std::move(icon));
  if (wanted != topImageHeightConstraint_->constant()) {
    invalidateIntrinsicContentSize();
    setNeedsLayout();
  }
}

// ---- the buttons ------------------------------------------------------------------------

std::shared_ptr<HXFloorButton> HXFloorSelectorControl::setupButtonWithFloor(const HXFloor& floor,
                                                                            std::size_t positionIndex) {
  auto button = std::make_shared<HXFloorButton>();
  std::weak_ptr<HXFloorSelectorControl> weakSelf =
      std::static_pointer_cast<HXFloorSelectorControl>(shared_from_this());
  button->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control& sender) {
    if (const auto selector = weakSelf.lock())
      selector->notifyFloorSelect(static_cast<HXFloorButton&>(sender));
  });

  const double index = floor.zIndex().value_or(0);
  button->setTitle(floor.name().empty() ? platform::formatShortest(index) : floor.name());
  const auto size = static_cast<float>(getDynamicButtonSize());
  const auto padding = static_cast<float>(floorButtonBorderPadding());
  const float top = (size + padding) * static_cast<float>(positionIndex) + padding;
  button->setFrame({{padding, top}, {size, size}});

  button->setBackgroundColor(floorButtonBackgroundColor().value_or(kWhite));
  button->setTitleColor(floorButtonTitleColor().value_or(kGray));
  button->titleLabel()->setFont(HXDynamicFont::dynamicFontBasedOnFont(Font::systemFont(kTitleFontSize)));
  button->titleLabel()->setAdjustsFontSizeToFitWidth(true);

  button->setFloorIndex(index);
  // Selected first, so that the user's floor shows its mark also when it is the floor shown,
  // as it does after a pick or a change of the user's floor.
  if (currentFloor_ && index == *currentFloor_) selectButton(*button);
  if (userFloor_ && index == *userFloor_) highlightUserFloorButton(*button);
  scrollview_->addSubview(button);
  return button;
}

void HXFloorSelectorControl::selectButton(HXFloorButton& button) const {
  button.setTitleColor(selectedFloorButtonTitleColor().value_or(kWhite));
  button.titleLabel()->setFont(titleFontFor(button));
  button.setBackgroundColor(
      firstSet(selectedFloorButtonBackgroundColor(), selectedColor()).value_or(kLightGray));
}

void HXFloorSelectorControl::deselectButton(HXFloorButton& button) const {
  button.setTitleColor(firstSet(floorButtonTitleColor(), tintColor()).value_or(kGray));
  button.titleLabel()->setFont(titleFontFor(button));
  button.setBackgroundColor(floorButtonBackgroundColor().value_or(kWhite));
}

void HXFloorSelectorControl::highlightUserFloorButton(HXFloorButton& button) const {
  button.titleLabel()->setFont(HXDynamicFont::dynamicFontBasedOnFont(Font::boldSystemFont(kTitleFontSize)));
  button.setTitleColor(userFloorColor().value_or(kGray));
}

}  // namespace corvella
