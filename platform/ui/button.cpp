/*
 * Keeps a title, a title colour and an image per control state and shows those of the current
 * state in one label and one image view. Setters store a value and refresh both views; changes
 * that can alter the size also invalidate the intrinsic size and ask for layout. Layout attaches
 * the views when it can, refreshes them, then places the image and the title. The label's hidden
 * flag, set during the refresh, tells measuring and layout whether there is a title.
 */
#include "platform/ui/button.h"

#include <algorithm>

namespace corvella::platform {

namespace {

// The arrays have kControlStateCount entries, so the enumerators must stay numbered from 0 without
// gaps.
std::size_t slot(ControlState state) { return static_cast<std::size_t>(state); }

// Insets wider than the rectangle give a negative size; fitted and the title width in layout clamp
// that to 0.
Rect inset(const Rect& rect, const EdgeInsets& insets) {
  return {{rect.minX() + insets.left, rect.minY() + insets.top},
          {rect.size.width - insets.left - insets.right, rect.size.height - insets.top - insets.bottom}};
}

// The image's size shrunk, keeping its proportions, to fit `room`.
Size fitted(const Size& image, const Size& room) {
  if (!(image.width > 0 && image.height > 0)) return {};
  // The 1.0 stops enlarging: a 40 x 20 image in a 20 x 20 room scales by 0.5 to 20 x 10, while a
  // 10 x 10 one keeps its size.
  const double scale =
      std::min({1.0, std::max(room.width, 0.0) / image.width, std::max(room.height, 0.0) / image.height});
  return {image.width * scale, image.height * scale};
}

}  // namespace

Button::Button() : Button(Rect{}) {}

Button::Button(const Rect& frame) : Control(frame) {
  titleLabel_->setFont(Font::systemFont(kButtonDefaultFontSize));
  setAccessibilityTraits(AccessibilityTraits::Button);
  updateContent();
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
  titles_[slot(state)] = std::move(title);
  contentChanged();
}

// An empty string counts as set: it hides the title in that state rather than falling back to the
// normal one.
std::optional<std::string> Button::titleForState(ControlState state) const {
  return titles_[slot(state)] ? titles_[slot(state)] : titles_[slot(ControlState::Normal)];
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
  titleColors_[slot(state)] = color;
  // Colour does not affect the size, so no new layout is asked for.
  updateContent();
}

Color Button::titleColorForState(ControlState state) const {
  return titleColors_[slot(state)].value_or(
      titleColors_[slot(ControlState::Normal)].value_or(Color(1, 1, 1)));
}

void Button::setImage(std::shared_ptr<Image> image, ControlState state) {
  images_[slot(state)] = std::move(image);
  contentChanged();
}

std::shared_ptr<Image> Button::imageForState(ControlState state) const {
  return images_[slot(state)] ? images_[slot(state)] : images_[slot(ControlState::Normal)];
}

const std::shared_ptr<Label>& Button::titleLabel() {
  attachContent();
  return titleLabel_;
}

const std::shared_ptr<ImageView>& Button::imageView() {
  attachContent();
  return imageView_;
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
  contentInsets_ = insets;
  contentChanged();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
  titleInsets_ = insets;
  contentChanged();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
  imageInsets_ = insets;
  contentChanged();
}

void Button::stateDidChange() { contentChanged(); }

void Button::attachContent() {
  // No shared pointer owns the button while its constructor runs, so the views join later, on
  // layout or first access. The image view's superview stands for both views, as they are inserted
  // together.
  if (imageView_->superview() || weak_from_this().expired()) return;
  insertSubview(imageView_, 0);
  insertSubview(titleLabel_, 1);
}

void Button::updateContent() {
  const auto title = currentTitle();
  // setText clears the label's stroke, so a stroke set on the label lasts until the next refresh.
  titleLabel_->setText(title.value_or(""));
  titleLabel_->setTextColor(currentTitleColor());
  titleLabel_->setHidden(!title || title->empty());
  const auto image = currentImage();
  imageView_->setImage(image);
  imageView_->setHidden(!image);
}

void Button::contentChanged() {
  updateContent();
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

Size Button::titleSize() const {
  return titleLabel_->isHidden() ? Size{} : titleLabel_->intrinsicContentSize();
}

Size Button::intrinsicContentSize() const {
  const auto image = currentImage();
  const Size imageSize = image ? image->size() : Size{};
  const Size text = titleSize();
  const bool hasTitle = !titleLabel_->isHidden();
  // An absent image or title drops its insets too. An image of 20 x 20 with a right inset of 6, a
  // title of 50 x 18 and content insets of 4 give 84 x 28.
  const double imageWidth = image ? imageInsets_.left + imageSize.width + imageInsets_.right : 0;
  const double imageHeight = image ? imageInsets_.top + imageSize.height + imageInsets_.bottom : 0;
  const double titleWidth = hasTitle ? titleInsets_.left + text.width + titleInsets_.right : 0;
  const double titleHeight = hasTitle ? titleInsets_.top + text.height + titleInsets_.bottom : 0;
  return {contentInsets_.left + imageWidth + titleWidth + contentInsets_.right,
          contentInsets_.top + std::max(imageHeight, titleHeight) + contentInsets_.bottom};
}

Size Button::sizeThatFits(const Size&) const { return intrinsicContentSize(); }

void Button::layoutSubviews() {
  attachContent();
  updateContent();
  const Rect content = inset(bounds(), contentInsets_);
  const auto image = currentImage();
  const Rect imageRoom = inset(content, imageInsets_);
  const Size imageSize = image ? fitted(image->size(), imageRoom.size) : Size{};
  const double imageSpan = image ? imageInsets_.left + imageSize.width + imageInsets_.right : 0;

  const bool hasTitle = !titleLabel_->isHidden();
  const Size text = titleSize();
  const double titleRoom = content.size.width - imageSpan - titleInsets_.left - titleInsets_.right;
  // In a content width of 100 with a 20-wide image and no insets, a 120-wide text is cut to 80.
  const Size titleSize{std::min(text.width, std::max(titleRoom, 0.0)), text.height};
  const double titleSpan = hasTitle ? titleInsets_.left + titleSize.width + titleInsets_.right : 0;

  double x = content.minX();
  switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::Left:
      break;
    case ContentHorizontalAlignment::Center:
      // With a 20-wide image and a 40-wide title in 100, the pair starts 20 in and the title 40
      // in.
      x += (content.size.width - imageSpan - titleSpan) / 2;
      break;
    case ContentHorizontalAlignment::Right:
      x += content.size.width - imageSpan - titleSpan;
      break;
  }
  imageView_->setFrame(
      {{x + imageInsets_.left, imageRoom.minY() + (imageRoom.size.height - imageSize.height) / 2},
       imageSize});
  const Rect titleArea = inset(content, titleInsets_);
  titleLabel_->setFrame(
      {{x + imageSpan + titleInsets_.left, titleArea.minY() + (titleArea.size.height - titleSize.height) / 2},
       titleSize});
}

std::string Button::accessibilityLabel() const {
  if (!explicitAccessibilityLabel().empty()) return explicitAccessibilityLabel();
  return currentTitle().value_or("");
}

}  // namespace corvella::platform
