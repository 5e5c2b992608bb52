/*
 * Measures and draws marker images. markerImage() makes text attributes from the description's own
 * settings and step, sizes the canvas with them, then draws the icon and the title. Both measuring
 * and drawing take the text's rectangle from rectForTitle() with the same width limit and
 * attributes, so the text gets the room reserved for it. The functions that take neither
 * attributes nor settings read the shared ones at the call, so a size from them matches a drawn
 * image only while those stay unchanged.
 */
#include "map/markers/HXMarkerImageRenderer.h"

#include <algorithm>
#include <limits>

#include "map/markers/HXDynamicContentSizeHelper.h"
#include "map/markers/HXDynamicFont.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/text_measuring.h"

namespace corvella {

namespace {

platform::TextAttributes labelAttributes(const HXMapLabelSettingsSnapshot& settings, std::uint64_t step,
                                         bool halo) {
  platform::TextAttributes attributes;
  const auto& font = settings.mapLabelFont;
  // The factor is applied to the snapshot's unscaled size each time, so successive steps do not
  // multiply up.
  attributes.font = font.withSize(font.pointSize() * HXDynamicFont::scaleFactorForTextSize(step));
  attributes.foregroundColor = settings.mapLabelColor;
  attributes.lineBreakMode = platform::LineBreakMode::WordWrapping;
  if (halo) {
    attributes.strokeWidth = HXMarkerImageRenderer::kHaloStrokeWidth;
    attributes.strokeColor = platform::Color(1, 1, 1);
  }
  return attributes;
}

std::uint64_t currentStep() { return HXDynamicContentSizeHelper::sharedInstance().dynamicTextSize(); }

}  // namespace

HXImagePtr HXMarkerImageRenderer::markerImageWithTitle(const std::string& title, const HXImagePtr& icon,
                                                       platform::Size iconSize, bool opaque,
                                                       std::uint64_t maxLabelWidth) {
  return markerImage(HXMarkerImageDescription::current(title, icon, iconSize, opaque, maxLabelWidth));
}

HXImagePtr HXMarkerImageRenderer::markerImage(const HXMarkerImageDescription& description) {
  // These names bind by position to the struct's members; adding or moving a member there means
  // changing this list too.
  const auto& [title, icon, iconSize, opaque, maxLabelWidth, settings, step, scale] = description;
  const auto attributes = activeTextAttributes(*settings, step);
  const auto size = sizeForMarkerImageWithTitle(title, icon, iconSize, attributes, maxLabelWidth);
  // Without an icon and a title the width is 0, so there is nothing to draw on;
  // HXLocationMarkerManager shows its blank image when it gets null.
  auto context = platform::ImageContext::create(size, opaque, scale);
  if (!context) return nullptr;
  if (icon) {
    auto fitted = aspectFitSize(icon->size(), platform::Rect{{0, 0}, iconSize});
    // The fit centred the icon in its box, but the text can make the image taller. With an icon
    // fitted to 20 high and text 34 high, y becomes 7 instead of 0.
    fitted.origin.y = (size.height - fitted.size.height) * 0.5;
    context->drawImage(*icon, fitted);
  }
  if (!title.empty()) {
    auto textRect = rectForTitle(title, maxLabelWidth, attributes);
    // With a box 20 wide the text starts 24 from the left, plus its measured offset. Without an
    // icon it keeps its measured x, and both spacings of the width are left to its right.
    if (icon) textRect.origin.x = iconSize.width + kLabelSpacing + textRect.origin.x;
    context->drawText(title, textRect, attributes, true);
  }
  return context->finishImage();
}

platform::Size HXMarkerImageRenderer::sizeForMarkerImageWithTitle(const std::string& title,
                                                                  const HXImagePtr& icon,
                                                                  platform::Size iconSize,
                                                                  std::uint64_t maxLabelWidth) {
  return sizeForMarkerImageWithTitle(title, icon, iconSize, activeTextAttributes(), maxLabelWidth);
}

platform::Size HXMarkerImageRenderer::sizeForMarkerImageWithTitle(
    const std::string& title, const HXImagePtr& icon, platform::Size iconSize,
    const std::optional<platform::TextAttributes>& attributes, std::uint64_t maxLabelWidth) {
  // Without an icon the box gives up its width but still sets the least height, so a one-line
  // label is not lower than one with an icon.
  platform::Size size{icon ? iconSize.width : 0, iconSize.height};
  if (!title.empty() && attributes) {
    const auto text = rectForTitle(title, maxLabelWidth, *attributes);
    // A 20 x 20 box with text of 50 x 34 gives 20 + 4 + 4 + 50 = 78 wide and 34 high; with an
    // empty title it stays 20 x 20.
    size.width += kLabelSpacing + kLabelSpacing + text.size.width;
    size.height = std::max(text.size.height, iconSize.height);
  }
  return size;
}

platform::Rect HXMarkerImageRenderer::rectForTitle(const std::optional<std::string>& title,
                                                   std::uint64_t maxLabelWidth,
                                                   const platform::TextAttributes& attributes) {
  if (!title) return {};
  // As a double, kNoLabelWidthLimit is about 1.8e19 points, which no real label reaches, so the
  // width then forces no wrapping.
  return platform::boundingRectOfText(
      *title, platform::Size{static_cast<double>(maxLabelWidth), std::numeric_limits<double>::max()},
      attributes, true);
}

platform::Rect HXMarkerImageRenderer::aspectFitSize(platform::Size size, const platform::Rect& rect) {
  const double w = rect.size.width;
  const double h = rect.size.height;
  // Takes the full width if the height that follows fits, else the full height. In a 20 x 20 rect,
  // 40 x 20 becomes 20 x 10 at (0, 5) and 20 x 40 becomes 10 x 20 at (5, 0); 10 x 10 is enlarged
  // to 20 x 20. Both sides of the size are divisors and must not be zero.
  platform::Size fitted = h >= w / size.width * size.height ? platform::Size{w, w / size.width * size.height}
                                                            : platform::Size{h / size.height * size.width, h};
  return {{rect.origin.x + (w - fitted.width) / 2, rect.origin.y + (h - fitted.height) / 2}, fitted};
}

platform::TextAttributes HXMarkerImageRenderer::defaultTextAttributes() {
  return labelAttributes(*HXMapLabelSettings::current(), currentStep(), false);
}

platform::TextAttributes HXMarkerImageRenderer::haloTextAttributes() {
  return labelAttributes(*HXMapLabelSettings::current(), currentStep(), true);
}

platform::TextAttributes HXMarkerImageRenderer::activeTextAttributes() {
  return activeTextAttributes(*HXMapLabelSettings::current(), currentStep());
}

platform::TextAttributes HXMarkerImageRenderer::activeTextAttributes(
    const HXMapLabelSettingsSnapshot& settings, std::uint64_t textSizeStep) {
  return labelAttributes(settings, textSizeStep, settings.mapLabelHaloEnabled);
}

}  // namespace corvella
