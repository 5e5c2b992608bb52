#pragma once
// A text view: text of any length, broken into lines at words within its width, from the
// top of its bounds down; what lies below the bounds is cut off.
#include <string>

#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_attributes.h"
#include "platform/ui/view.h"

namespace corvella::platform {

// The font text views start with.
inline constexpr double kTextViewDefaultFontSize = 12;
// The room kept between the text and the sides, in points, besides the container inset.
inline constexpr double kTextViewLinePadding = 5;

class CORVELLA_EXPORT TextView : public View {
 public:
  // Empty, in the 12-point system font, black on white, aligned left, with a container
  // inset of 8 points at the top and the bottom; it clips to its bounds.
  TextView();
  explicit TextView(const Rect& frame);

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color) { textColor_ = color; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  // Room between the bounds and the text area.
  const EdgeInsets& textContainerInset() const { return containerInset_; }
  void setTextContainerInset(const EdgeInsets& inset);

  TextAttributes textAttributes() const;
  // The width given (or the present one when 0), and the height the text takes in it.
  Size sizeThatFits(const Size& size) const override;
  std::string accessibilityLabel() const override;
  void draw(ImageContext& context) const override;

 private:
  // The text area for a view `width` wide, at the top.
  Rect textArea(double width, double height) const;

  std::string text_;
  Font font_ = Font::systemFont(kTextViewDefaultFontSize);
  Color textColor_{0, 0, 0};
  TextAlignment alignment_ = TextAlignment::Left;
  EdgeInsets containerInset_{8, 0, 8, 0};
};

}  // namespace corvella::platform
