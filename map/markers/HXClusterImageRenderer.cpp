/*
 * Draws the pictures that stand for clusters of markers and remembers the ones built from a type
 * icon. The static entry point goes to the shared renderer, which looks for an earlier drawing
 * with the same inputs and otherwise composes icon and badge on a new canvas. Badge and generic
 * cluster image both come from one routine for bordered ellipses. The mutex covers the text
 * attributes and the remembered drawings, and is not held while anything is drawn.
 */
#include "map/markers/HXClusterImageRenderer.h"

#include <algorithm>

#include "Public/data/records/HXLocation.h"
#include "map/markers/HXDynamicFont.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/main_screen.h"
#include "platform/graphics/text_measuring.h"

namespace corvella {

namespace {

// The platform's named colours.
const platform::Color kWhite(1, 1, 1);
const platform::Color kRed(1, 0, 0);
const platform::Color kDarkGrey(1.0 / 3, 1.0 / 3, 1.0 / 3);
const platform::Color kLightGrey(2.0 / 3, 2.0 / 3, 2.0 / 3);

// Half of the spare room goes on each side: a 10 x 14 text in a 20 x 20 area starts at (5, 3). A
// text larger than the area gets a negative origin and sticks out evenly on both sides.
platform::Rect centredTextRect(platform::Size area, platform::Size text) {
  return {{(area.width - text.width) * 0.5, (area.height - text.height) * 0.5}, text};
}

}  // namespace

std::shared_ptr<HXClusterImageRenderer> HXClusterImageRenderer::sharedInstance() {
  static const auto renderer = std::make_shared<HXClusterImageRenderer>();
  return renderer;
}

HXImagePtr HXClusterImageRenderer::imageForCluster(
    std::size_t count, platform::Size clusterSize,
    const std::vector<std::shared_ptr<HXLocation>>& locations) {
  return sharedInstance()->imageForCluster_typeIconWithCountBadge(count, clusterSize, locations);
}

platform::Size HXClusterImageRenderer::sizeForClusterWithCount(std::size_t) { return {40, 36}; }

std::string HXClusterImageRenderer::countText(std::size_t count) {
  return std::to_string(std::min<std::size_t>(count, 99));
}

HXImagePtr HXClusterImageRenderer::imageForCluster_typeIconWithCountBadge(
    std::size_t count, platform::Size clusterSize,
    const std::vector<std::shared_ptr<HXLocation>>& locations) const {
  // Only the first location decides the icon, so the order of the locations matters. A missing
  // location, rule or icon leaves this null, and the generic image is drawn instead.
  HXImagePtr typeIcon;
  if (!locations.empty() && locations.front() && locations.front()->typeDisplayRule())
    typeIcon = locations.front()->typeDisplayRule()->icon();
  const auto text = countText(count);
  const double scale = platform::MainScreen::scale();
  // Icons are compared by pointer, not by pixels. This is sound because each entry holds its icon,
  // so the address cannot be reused by another image while the entry exists.
  const auto sameDrawing = [&](const DrawnImage& drawn) {
    return drawn.icon == typeIcon && drawn.countText == text && drawn.size == clusterSize &&
           drawn.scale == scale;
  };
  {
    platform::MutexLock lock(mutex_);
    const auto found = std::find_if(drawnImages_.begin(), drawnImages_.end(), sameDrawing);
    if (found != drawnImages_.end()) return found->image;
  }
  // The lock is released before this point because badgeImageWithCount takes the same mutex to
  // read the text attributes. Two threads may therefore draw the same cluster at once and store
  // equal entries; the search returns the first.
  const auto badge = badgeImageWithCount(count);
  auto context = platform::ImageContext::create(clusterSize);
  if (!context) return nullptr;
  auto icon = typeIcon ? typeIcon : genericClusterImage();
  const double w = clusterSize.width;
  const double h = clusterSize.height;
  // For the usual 40 x 36 canvas the icon fills 32 x 32 points from (0, 4), whatever its own
  // proportions, and the badge takes 20 x 20 points from (16, 0), overlapping the icon and leaving
  // 4 points free at the right.
  if (icon) context->drawImage(*icon, {{0, 4}, {w - 8, h - 4}});
  if (badge) {
    const platform::Rect badgeRect{{w - 24, 0}, {20, 20}};
    context->beginTransparencyLayer({{0, 0}, clusterSize},
                                    platform::Shadow{{0, 4}, 4.0, platform::Color(0, 0, 0, 0.25)});
    context->drawImage(*badge, badgeRect);
    context->endTransparencyLayer();
  }
  auto image = context->finishImage();
  platform::MutexLock lock(mutex_);
  // The search is linear, so the list is kept short by dropping it whole at the limit; clusters
  // still on the map are drawn again when next asked for.
  if (drawnImages_.size() >= kMaxDrawnImages) drawnImages_.clear();
  // The key is typeIcon, possibly null, and not the generic image: that one is made anew on each
  // drawing, so its pointer would never match.
  drawnImages_.push_back({text, clusterSize, scale, typeIcon, image});
  return image;
}

// Nothing is remembered here, so each call draws again. The 16 point font follows the user's text
// size, for example 16 x 1.33 = 21.28 points at step 5, while the disc keeps the given size.
HXImagePtr HXClusterImageRenderer::imageForCluster_darkGreyCircleWithCount(std::size_t count,
                                                                           platform::Size clusterSize) const {
  platform::TextAttributes attributes;
  attributes.font =
      HXDynamicFont::dynamicFontBasedOnFont(platform::Font::systemFont(16, platform::FontWeight::Semibold));
  attributes.foregroundColor = kWhite;
  const std::string text = countText(count);
  const auto textRect = centredTextRect(clusterSize, platform::sizeOfText(text, attributes));
  auto context = platform::ImageContext::create(clusterSize);
  if (!context) return nullptr;
  context->beginTransparencyLayer({{0, 0}, clusterSize},
                                  platform::Shadow{{0, 2}, 3.0, platform::Color(0, 0, 0, 0.14)});
  context->setFillColor(platform::Color(0.33333, 0.33333, 0.33333, 1.0));
  context->fillEllipse({{0, 0}, clusterSize});
  context->endTransparencyLayer();
  // Drawn after the layer has ended, so that only the disc casts the shadow and the digits stay
  // sharp.
  context->drawText(text, textRect, attributes);
  return context->finishImage();
}

HXImagePtr HXClusterImageRenderer::badgeImageWithCount(std::size_t count) const {
  return circledImageWithSize({20, 20}, 1.0, kWhite, kRed, countText(count), badgeTextAttributes());
}

HXImagePtr HXClusterImageRenderer::genericClusterImage() const {
  return circledImageWithSize({36, 36}, 2.0, kDarkGrey, kLightGrey.withAlpha(0.5), "", badgeTextAttributes());
}

// A stroke lies half on each side of its path, so the rectangle is inset by half the border before
// stroking and by the other half before filling. The badge of 20 points with border 1 strokes a 19
// point circle and fills an 18 point one. The fill thus stops at the border's inner edge, which
// matters for the half-transparent generic image. The text is centred on the full size, before the
// insets.
HXImagePtr HXClusterImageRenderer::circledImageWithSize(platform::Size size, double borderWidth,
                                                        const platform::Color& borderColor,
                                                        const platform::Color& fillColor,
                                                        const std::string& text,
                                                        const platform::TextAttributes& textAttributes) {
  const auto textRect = centredTextRect(size, platform::sizeOfText(text, textAttributes));
  auto context = platform::ImageContext::create(size);
  if (!context) return nullptr;
  platform::Rect rect{{0, 0}, size};
  const auto inset = [&rect](double by) {
    rect = {{rect.origin.x + by, rect.origin.y + by}, {rect.size.width - 2 * by, rect.size.height - 2 * by}};
  };
  if (borderWidth != 0) {
    inset(borderWidth / 2);
    context->setLineWidth(borderWidth);
    context->setStrokeColor(borderColor);
    context->strokeEllipse(rect);
    inset(borderWidth / 2);
  }
  context->setFillColor(fillColor);
  context->fillEllipse(rect);
  if (!text.empty()) context->drawText(text, textRect, textAttributes);
  return context->finishImage();
}

platform::TextAttributes HXClusterImageRenderer::defaultBadgeTextAttributes() {
  platform::TextAttributes attributes;
  attributes.font = platform::Font::systemFont(12, platform::FontWeight::Semibold);
  attributes.foregroundColor = kWhite;
  return attributes;
}

platform::TextAttributes HXClusterImageRenderer::badgeTextAttributes() const {
  platform::MutexLock lock(mutex_);
  return badgeTextAttributes_;
}

// The attributes are not part of a remembered drawing's key, so the drawings made with the old
// ones must be dropped here.
void HXClusterImageRenderer::setBadgeTextAttributes(const platform::TextAttributes& attributes) {
  platform::MutexLock lock(mutex_);
  badgeTextAttributes_ = attributes;
  drawnImages_.clear();
}

}  // namespace corvella
