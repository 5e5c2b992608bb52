#pragma once
// A label: one line of text, vertically centred in its bounds, its end replaced by "…"
// when it does not fit the width (or the font shrinking to fit, when asked).
#include <optional>
#include <string>

#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_attributes.h"
#include "platform/ui/view.h"

namespace corvella::platform {

// A text with the attributes it is shown with; a label fills in its own font and text
// colour where none is given.
struct CORVELLA_EXPORT AttributedText {
  std::string string;
  std::optional<Font> font;
  std::optional<Color> foregroundColor;
  // In percent of the font size; see TextAttributes.
  double strokeWidth = 0;
  std::optional<Color> strokeColor;
};

// The font labels start with.
inline constexpr double kLabelDefaultFontSize = 17;

class CORVELLA_EXPORT Label : public View {
 public:
  // Empty, in the 17-point system font, black, aligned left; it takes no touches and is
  // not opaque.
  Label();
  explicit Label(const Rect& frame);

  const std::string& text() const { return text_; }
  // Plain text: the label's font and colour, without stroke.
  void setText(std::string text);
  // The text with the attributes it is drawn with.
  AttributedText attributedText() const;
  // The text and its stroke; a font or colour it gives becomes the label's.
  void setAttributedText(AttributedText text);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color) { textColor_ = color; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  // Whether a text too wide for the bounds is drawn in a smaller font (down to
  // minimumScaleFactor of the size; 0 allows any) rather than cut short. Off at first.
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSize_ = adjusts; }
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double factor);

  // The attributes the text is measured with (the font before any shrinking).
  TextAttributes textAttributes() const;

  // The text's size on one line; 0 x 0 without text.
  Size intrinsicContentSize() const override;
  Size sizeThatFits(const Size& size) const override;
  // The label set, else the text.
  std::string accessibilityLabel() const override;
  void draw(ImageContext& context) const override;

 private:
  std::string text_;
  Font font_ = Font::systemFont(kLabelDefaultFontSize);
  Color textColor_{0, 0, 0};
  double strokeWidth_ = 0;
  std::optional<Color> strokeColor_;
  TextAlignment alignment_ = TextAlignment::Left;
  bool adjustsFontSize_ = false;
  double minimumScaleFactor_ = 0;
};

}  // namespace corvella::platform
