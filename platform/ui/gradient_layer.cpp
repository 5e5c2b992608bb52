/*
 * Pairs each colour with a position, then fills the layer's bounds with the resulting linear
 * gradient.
 */
#include "platform/ui/gradient_layer.h"

namespace corvella::platform {

void GradientLayer::drawContent(ImageContext& context) const {
  if (colors_.empty()) return;
  const bool located = locations_ && locations_->size() == colors_.size();
  std::vector<GradientStop> stops;
  for (std::size_t i = 0; i < colors_.size(); ++i) {
    // Three colours without usable locations fall at 0, 0.5 and 1; a single colour gets 0,
    // avoiding a division by zero.
    const double spread =
        colors_.size() > 1 ? static_cast<double>(i) / static_cast<double>(colors_.size() - 1) : 0;
    stops.push_back({located ? (*locations_)[i] : spread, colors_[i]});
  }
  const Size size = bounds().size;
  context.saveState();
  context.clipToRect(bounds());
  context.drawLinearGradient(std::move(stops), {startPoint_.x * size.width, startPoint_.y * size.height},
                             {endPoint_.x * size.width, endPoint_.y * size.height});
  context.restoreState();
}

}  // namespace corvella::platform
