/*
 * Draws an icon and its text badge into one image, or returns the one already drawn for an equal
 * configuration. On a miss the text is measured first, because layout() derives the badge and
 * canvas sizes from it; the icon, the badge shape and the text are then painted in that order,
 * each over the last. The screen scale is read once and used for the cache key, the icon size and
 * the canvas, so the three agree.
 */
#include "map/markers/HXBadgedIcon.h"

#include <algorithm>

#include "map/internal/HXBadgedIconCache.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/main_screen.h"
#include "platform/graphics/text_measuring.h"

namespace corvella {

HXBadgedIcon::Layout HXBadgedIcon::layout(platform::Size iconSize, platform::Size textSize, double padding,
                                          const HXBagdePosition& position) {
  const double badgeHeight = textSize.height + 2 * padding;
  // The badge is never narrower than it is high, so short text gets a circle: text of 6 by 12 with
  // padding 2 gives 16 by 16, not 10 by 16.
  const double badgeWidth = std::max(textSize.width + 2 * padding, badgeHeight);
  const auto [x, y] = position.point;
  // The icon is centred on the canvas and the badge is centred on a point given as fractions of
  // the icon, so the canvas grows on both sides. For fractions from 0 to 1 the badge fits: with x
  // = 0, an icon 40 wide and a badge 16 wide, the canvas is 56, the icon starts at 8 and the badge
  // spans 0 to 16.
  const double mx = std::max(x, 1 - x);
  const double my = std::max(y, 1 - y);
  const platform::Size canvas{std::max(mx * iconSize.width + badgeWidth, iconSize.width),
                              std::max(my * iconSize.height + badgeHeight, iconSize.height)};
  const platform::Point iconOrigin{(canvas.width - iconSize.width) / 2,
                                   (canvas.height - iconSize.height) / 2};
  const platform::Point badgeCentre{iconOrigin.x + x * iconSize.width, iconOrigin.y + y * iconSize.height};
  return {canvas,
          {iconOrigin, iconSize},
          {{badgeCentre.x - badgeWidth / 2, badgeCentre.y - badgeHeight / 2}, {badgeWidth, badgeHeight}}};
}

HXImagePtr HXBadgedIcon::badgedIconWithConfig(const HXBadgedIconConfiguration& configuration) {
  const double scale = platform::MainScreen::scale();
  auto& cache = HXBadgedIconCache::shared();
  if (auto cached = cache.get(configuration, scale)) return cached;

  // Without an icon the size is zero, and layout() then makes the canvas exactly as large as the
  // badge.
  const auto& icon = configuration.originalIcon();
  // One icon pixel on one screen pixel.
  const platform::Size iconSize =
      icon ? platform::Size{icon->pixelWidth() / scale, icon->pixelHeight() / scale} : platform::Size{0, 0};
  platform::TextAttributes attributes;
  attributes.font = configuration.badgeFont();
  const auto textSize = platform::sizeOfText(configuration.badgeText(), attributes);
  const auto placed = layout(iconSize, textSize, configuration.badgePadding(), configuration.bagdePosition());

  auto context = platform::ImageContext::create(placed.canvas, false, scale);
  // Nothing is cached on failure, so a later call tries again.
  if (!context) return nullptr;
  if (icon) context->drawImage(*icon, placed.icon);
  // Half the shorter side as radius rounds the ends fully.
  drawRect(placed.badge, std::min(placed.badge.size.width, placed.badge.size.height) / 2,
           configuration.badgeBackgroundColor(), *context);
  drawText(configuration.badgeText(), configuration.badgeTextColor(), configuration.badgeFont(), placed.badge,
           configuration.badgePadding(), *context);
  auto image = context->finishImage();
  cache.set(configuration, scale, image);
  return image;
}

void HXBadgedIcon::drawRect(const platform::Rect& rect, double cornerRadius, const platform::Color& color,
                            platform::ImageContext& context) {
  // Saving and restoring the state keeps the fill colour from affecting later drawing.
  context.saveState();
  context.setFillColor(color);
  context.fillRoundedRect(rect, cornerRadius);
  context.restoreState();
}

void HXBadgedIcon::drawText(const std::string& text, const platform::Color& textColor,
                            const platform::Font& font, const platform::Rect& rect, double padding,
                            platform::ImageContext& context) {
  platform::TextAttributes attributes;
  attributes.font = font;
  attributes.foregroundColor = textColor;
  attributes.alignment = platform::TextAlignment::Center;
  // In a badge widened to a circle this area is wider than the text, and the centred alignment
  // shares out the spare room: text 6 wide in an area of 12 has 3 on each side.
  const platform::Rect inner{{rect.origin.x + padding, rect.origin.y + padding},
                             {rect.size.width - 2 * padding, rect.size.height - 2 * padding}};
  context.saveState();
  context.drawText(text, inner, attributes);
  context.restoreState();
}

}  // namespace corvella
