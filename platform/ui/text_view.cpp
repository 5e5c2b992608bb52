/*
 * Measures and draws wrapped text with the same attributes and the same text area width, so the
 * height reported by sizeThatFits matches the lines that draw puts down. Changes to the text, font
 * or inset ask for a new constraint solve; colour and alignment leave the size alone and do not.
 */
#include "platform/ui/text_view.h"

#include <algorithm>

#include "platform/graphics/image_context.h"
#include "platform/graphics/text_measuring.h"

namespace corvella::platform {

TextView::TextView() : TextView(Rect{}) {}

TextView::TextView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color(1, 1, 1));
  setClipsToBounds(true);
  setAccessibilityTraits(AccessibilityTraits::StaticText);
}

void TextView::setText(std::string text) {
  text_ = std::move(text);
  invalidateIntrinsicContentSize();
}

void TextView::setFont(const Font& font) {
  font_ = font;
  invalidateIntrinsicContentSize();
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
  containerInset_ = inset;
  invalidateIntrinsicContentSize();
}

TextAttributes TextView::textAttributes() const {
  TextAttributes attributes;
  attributes.font = font_;
  attributes.foregroundColor = textColor_;
  attributes.alignment = alignment_;
  attributes.lineBreakMode = LineBreakMode::WordWrapping;
  return attributes;
}

Rect TextView::textArea(double width, double height) const {
  const double left = containerInset_.left + kTextViewLinePadding;
  const double right = containerInset_.right + kTextViewLinePadding;
  // Sides are clamped at 0 so that a narrow view yields no negative size. At a width of 100 with
  // the default insets the text gets 100 - 5 - 5 = 90 points.
  return {{left, containerInset_.top},
          {std::max(width - left - right, 0.0),
           std::max(height - containerInset_.top - containerInset_.bottom, 0.0)}};
}

Size TextView::sizeThatFits(const Size& size) const {
  const double width = size.width > 0 ? size.width : frame().size.width;
  // Only the width of this area is used, so the height passed is of no account.
  const Rect area = textArea(width, 0);
  // An empty text takes one line.
  const double textHeight =
      text_.empty() ? sizeOfText("X", textAttributes()).height
                    : boundingRectOfText(text_, {area.size.width, 0}, textAttributes()).size.height;
  return {width, containerInset_.top + textHeight + containerInset_.bottom};
}

std::string TextView::accessibilityLabel() const {
  return explicitAccessibilityLabel().empty() ? text_ : explicitAccessibilityLabel();
}

void TextView::draw(ImageContext& context) const {
  const Rect b = bounds();
  const Rect area = textArea(b.size.width, b.size.height);
  // Written as a negation so that a width that is not a number is turned away too.
  if (text_.empty() || !(area.size.width > 0)) return;
  context.drawText(text_, {{b.minX() + area.minX(), b.minY() + area.minY()}, {area.size.width, 0}},
                   textAttributes());
}

}  // namespace corvella::platform
