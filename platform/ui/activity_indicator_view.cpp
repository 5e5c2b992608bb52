/*
 * Draws a still ring of fading spokes and keeps the view's visibility in step with whether it is
 * animating. The style picks both the side length and the colour. Starting, stopping and changing
 * the hiding rule set flags and show or hide the view at once; drawing reads the bounds and the
 * colour, not those flags.
 */
#include "platform/ui/activity_indicator_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/drawing_path.h"
#include "platform/graphics/image_context.h"

namespace corvella::platform {

namespace {

constexpr int kSpokes = 12;

Color colorOf(ActivityIndicatorViewStyle style) {
  return style == ActivityIndicatorViewStyle::Gray ? Color(0.5, 0.5, 0.5) : Color(1, 1, 1);
}

double sideOf(ActivityIndicatorViewStyle style) {
  return style == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20;
}

}  // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(Rect{{0, 0}, {sideOf(style), sideOf(style)}}), style_(style), color_(colorOf(style)) {
  setOpaque(false);
  setUserInteractionEnabled(false);
  setHidden(true);
}

// Replaces a colour given through setColor, so set a custom colour after the style. The frame is
// not touched here.
void ActivityIndicatorView::setStyle(ActivityIndicatorViewStyle style) {
  style_ = style;
  color_ = colorOf(style);
  invalidateIntrinsicContentSize();
}

// Turning this off does not show a view that is already hidden; the next start does.
void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  if (hides && !animating_) setHidden(true);
}

void ActivityIndicatorView::startAnimating() {
  animating_ = true;
  setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

Size ActivityIndicatorView::intrinsicContentSize() const { return {sideOf(style_), sideOf(style_)}; }

void ActivityIndicatorView::draw(ImageContext& context) const {
  const Rect b = bounds();
  const double radius = std::min(b.size.width, b.size.height) / 2;
  if (!(radius > 0)) return;
  const Point centre{b.minX() + b.size.width / 2, b.minY() + b.size.height / 2};
  context.saveState();
  // With a 20-point side the radius is 10: spokes run from 4.5 to 8.5 points out, and the round
  // caps add half the 2.2-point width, which stays inside the bounds.
  context.setLineWidth(radius / 4.5);
  context.setLineCap(LineCap::Round);
  for (int i = 0; i < kSpokes; ++i) {
    // Spoke 0 points right at a quarter of the colour's alpha; spoke 11 has its full alpha.
    const double angle = 2 * std::numbers::pi * i / kSpokes;
    const double c = std::cos(angle), s = std::sin(angle);
    DrawingPath spoke;
    spoke.addPolyline({{centre.x + c * radius * 0.45, centre.y + s * radius * 0.45},
                       {centre.x + c * radius * 0.85, centre.y + s * radius * 0.85}});
    // The spokes fade round the ring, as one picture of the turning wheel.
    context.setStrokeColor(color_.withAlpha(color_.alpha() * (0.25 + 0.75 * i / (kSpokes - 1))));
    context.strokePath(spoke);
  }
  context.restoreState();
}

}  // namespace corvella::platform
