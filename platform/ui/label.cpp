/*
 * Measures and draws one string with a single font, colour and optional stroke. Setting the text
 * or the font invalidates the intrinsic size. textAttributes gathers the fields for both measuring
 * and drawing, so the two agree. Shrinking to fit happens while drawing and leaves the stored font
 * alone.
 */
#include "platform/ui/label.h"

#include <algorithm>

#include "platform/graphics/image_context.h"
#include "platform/graphics/text_measuring.h"

namespace corvella::platform {

Label::Label() : Label(Rect{}) {}

Label::Label(const Rect& frame) : View(frame) {
  setOpaque(false);
  setUserInteractionEnabled(false);
  setAccessibilityTraits(AccessibilityTraits::StaticText);
}

// Keeps the font and colour but drops the stroke of an earlier attributed text.
void Label::setText(std::string text) {
  text_ = std::move(text);
  strokeWidth_ = 0;
  strokeColor_.reset();
  invalidateIntrinsicContentSize();
}

AttributedText Label::attributedText() const {
  return {text_, font_, textColor_, strokeWidth_, strokeColor_};
}

void Label::setAttributedText(AttributedText text) {
  text_ = std::move(text.string);
  // A missing font or colour leaves the current one, while the stroke is replaced even when the
  // new text has none.
  if (text.font) font_ = *text.font;
  if (text.foregroundColor) textColor_ = *text.foregroundColor;
  strokeWidth_ = text.strokeWidth;
  strokeColor_ = text.strokeColor;
  invalidateIntrinsicContentSize();
}

void Label::setFont(const Font& font) {
  font_ = font;
  invalidateIntrinsicContentSize();
}

void Label::setMinimumScaleFactor(double factor) {
  // NaN fails the comparison and becomes 0, as negatives do; 0 sets no floor on shrinking.
  minimumScaleFactor_ = factor >= 0 ? std::min(factor, 1.0) : 0;
}

TextAttributes Label::textAttributes() const {
  TextAttributes attributes;
  attributes.font = font_;
  attributes.foregroundColor = textColor_;
  attributes.strokeWidth = strokeWidth_;
  attributes.strokeColor = strokeColor_;
  attributes.alignment = alignment_;
  attributes.lineBreakMode = LineBreakMode::TruncatingTail;
  return attributes;
}

Size Label::intrinsicContentSize() const { return sizeOfText(text_, textAttributes()); }

Size Label::sizeThatFits(const Size&) const { return intrinsicContentSize(); }

std::string Label::accessibilityLabel() const {
  return explicitAccessibilityLabel().empty() ? text_ : explicitAccessibilityLabel();
}

void Label::draw(ImageContext& context) const {
  const Rect area = bounds();
  if (text_.empty() || !(area.size.width > 0)) return;
  TextAttributes attributes = textAttributes();
  if (adjustsFontSize_) {
    const double width = sizeOfText(text_, attributes).width;
    if (width > area.size.width) {
      // Text 200 wide in 100 points needs 0.5; a minimum of 0.75 wins, and the line, still too
      // long, is left to tail truncation.
      const double factor = std::max(minimumScaleFactor_, area.size.width / width);
      attributes.font = attributes.font.withSize(attributes.font.pointSize() * factor);
    }
  }
  // Measured after shrinking, so the smaller font's height is what gets centred.
  const double height = boundingRectOfText(text_, {area.size.width, 0}, attributes).size.height;
  context.drawText(text_,
                   {{area.minX(), area.minY() + (area.size.height - height) / 2}, {area.size.width, height}},
                   attributes);
}

}  // namespace corvella::platform
