#pragma once
// An activity indicator: a ring of spokes that shows work under way. Headless, it does not
// turn; it shows while animating and, when it hides when stopped, is hidden otherwise.
#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/ui/view.h"

namespace corvella::platform {

enum class ActivityIndicatorViewStyle {
  Gray,        // 20 x 20 points, grey
  White,       // 20 x 20 points, white
  WhiteLarge,  // 37 x 37 points, white
};

class CORVELLA_EXPORT ActivityIndicatorView : public View {
 public:
  // Of the style's size and colour, stopped and so hidden; it takes no touches and is not
  // opaque.
  explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::Gray);

  ActivityIndicatorViewStyle style() const { return style_; }
  // Takes the style's colour too.
  void setStyle(ActivityIndicatorViewStyle style);
  const Color& color() const { return color_; }
  void setColor(const Color& color) { color_ = color; }
  // On at first: stopping hides the view. Starting always shows it.
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  bool isAnimating() const { return animating_; }
  void startAnimating();
  void stopAnimating();

  // The style's size.
  Size intrinsicContentSize() const override;
  Size sizeThatFits(const Size&) const override { return intrinsicContentSize(); }
  void draw(ImageContext& context) const override;

 private:
  ActivityIndicatorViewStyle style_;
  Color color_;
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
};

}  // namespace corvella::platform
