/*
 * Draws a tree of layers into an image context and keeps the tree's links in order. render paints
 * background, content, sublayers and border in that order, and drawSublayers calls render again
 * for each sublayer, so one call covers the whole subtree. A superlayer owns its sublayers, while
 * the link back up is weak, so inserting and removing must change both sides together.
 */
#include "platform/ui/layer.h"

#include <algorithm>
#include <cmath>

namespace corvella::platform {

namespace {

double unitClamped(double value) { return value >= 0 ? std::min(value, 1.0) : 0; }  // NaN fails >= 0

}  // namespace

void Layer::setOpacity(double opacity) { opacity_ = unitClamped(opacity); }

void Layer::setShadowOpacity(double opacity) { shadowOpacity_ = unitClamped(opacity); }

std::optional<Shadow> Layer::shadow() const {
  if (!shadowColor_ || shadowOpacity_ <= 0 || shadowColor_->alpha() <= 0) return std::nullopt;
  // The shadow opacity is folded into the colour: alpha 0.5 at shadow opacity 0.5 gives 0.25.
  return Shadow{shadowOffset_, std::isfinite(shadowRadius_) ? std::max(shadowRadius_, 0.0) : 0.0,
                shadowColor_->withAlpha(shadowColor_->alpha() * shadowOpacity_)};
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) { insertSublayer(layer, sublayers_.size()); }

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
  if (!layer) return;
  // The walk begins with this layer itself, so adding a layer to itself is refused along with
  // adding an ancestor.
  for (auto ancestor = shared_from_this(); ancestor; ancestor = ancestor->superlayer()) {
    if (ancestor == layer) return;
  }
  // Taking the layer out first matters when it is already in this list: moving A in [A, B, C] to
  // index 3 leaves [B, C], and the index is then cut to 2.
  layer->removeFromSuperlayer();
  layer->superlayer_ = weak_from_this();
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(std::min(index, sublayers_.size())),
                    layer);
}

void Layer::removeFromSuperlayer() {
  const auto parent = superlayer_.lock();
  superlayer_.reset();
  if (!parent) return;
  const auto self = shared_from_this();  // the superlayer may have held the last reference
  auto& siblings = parent->sublayers_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
}

void Layer::drawContent(ImageContext&) const {}

void Layer::render(ImageContext& context) const {
  if (hidden_ || opacity_ <= 0) return;
  const Rect area = bounds();
  context.saveState();
  const bool group = drawsAsGroup();
  if (group) {
    // Multiplied, not replaced: opacity 0.5 inside a context at 0.5 gives 0.25, until the outer
    // restoreState.
    context.setAlpha(context.alpha() * opacity_);
    // Sublayers may reach beyond the bounds unless masked.
    Rect extent = area;
    if (!masksToBounds_) {
      for (const auto& sublayer : sublayers_) {
        const Rect& f = sublayer->frame();
        const double left = std::min(extent.minX(), f.minX()), top = std::min(extent.minY(), f.minY());
        const double right = std::max(extent.maxX(), f.maxX()), bottom = std::max(extent.maxY(), f.maxY());
        extent = {{left, top}, {right - left, bottom - top}};
      }
    }
    context.beginTransparencyLayer(extent, shadow());
  }
  drawBackground(context, area);
  // This inner state confines the clip to content and sublayers, so the border is drawn unclipped.
  context.saveState();
  if (masksToBounds_) context.clipToRoundedRect(area, cornerRadius_);
  drawContent(context);
  drawSublayers(context);
  context.restoreState();
  drawBorder(context, area);
  if (group) context.endTransparencyLayer();
  context.restoreState();
}

void Layer::drawBackground(ImageContext& context, const Rect& bounds) const {
  if (!backgroundColor_) return;
  context.setFillColor(*backgroundColor_);
  context.fillRoundedRect(bounds, cornerRadius_);
}

void Layer::drawBorder(ImageContext& context, const Rect& bounds) const {
  if (!borderColor_ || !(borderWidth_ > 0)) return;
  const double w = std::min({borderWidth_, bounds.size.width / 2, bounds.size.height / 2});
  if (!(w > 0)) return;
  // Moved in by half the width so that the stroke stays inside: bounds of 100 x 50 with width 4
  // give a 96 x 46 path at (2, 2), and radius 10 becomes 8.
  const Rect inner{{bounds.minX() + w / 2, bounds.minY() + w / 2},
                   {bounds.size.width - w, bounds.size.height - w}};
  context.saveState();
  context.setStrokeColor(*borderColor_);
  context.setLineWidth(w);
  context.strokeRoundedRect(inner, std::max(cornerRadius_ - w / 2, 0.0));
  context.restoreState();
}

void Layer::drawSublayers(ImageContext& context) const {
  for (const auto& sublayer : sublayers_) {
    context.saveState();
    context.translateBy(sublayer->frame().origin.x, sublayer->frame().origin.y);
    sublayer->render(context);
    context.restoreState();
  }
}

}  // namespace corvella::platform
