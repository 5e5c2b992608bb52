// What a location's marker looks like: its position and title, its icon or its icon with
// the label drawn to the right, and the anchors that put the icon's anchor point on the
// location.
#include <cmath>
#include <limits>

#include "Public/data/records/HXImageExtensions.h"
#include "Public/data/records/HXLocation.h"
#include "map/control/HXMapControl.h"
#include "map/markers/HXImageRenderer.h"
#include "map/markers/HXLocationMarkerManager.h"
#include "map/markers/HXMarkerImageDescription.h"
#include "map/markers/HXMarkerImageRenderer.h"
#include "map/markers/HXMarkerViewImageCache.h"
#include "map/rules/HXDisplayRuleManager.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/operation.h"
#include "platform/graphics/image.h"

namespace corvella {

namespace {

// Titles longer than this many UTF-16 units are cut at their last blank within it.
constexpr std::size_t kMaxTitleUnits = 30;

// The title whole when it has at most 30 UTF-16 units; else the text before the last
// blank among its first 30 units, empty when there is none.
std::string markerTitle(const std::string& text) {
  std::size_t units = 0;
  std::optional<std::size_t> lastBlank;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (units < kMaxTitleUnits && lead == ' ') lastBlank = i;
    units += bytes == 4 ? 2 : 1;
    i += bytes;
  }
  if (units <= kMaxTitleUnits) return text;
  return lastBlank ? text.substr(0, *lastBlank) : std::string();
}

bool sameCoordinate(const platform::LocationCoordinate& a, const platform::LocationCoordinate& b) {
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  return std::fabs(a.latitude - b.latitude) <= epsilon && std::fabs(a.longitude - b.longitude) <= epsilon;
}

// The key of an icon resized to a size, apart from every label image's key.
std::string keyForResizedIcon(const HXImagePtr& icon, platform::Size size) {
  return "resized-icon|" + HXLocationMarkerManager::keyForLabelImageCache(icon, "", size, 0);
}

}  // namespace

HXImagePtr HXLocationMarkerManager::createBlankImage() {
  static const HXImagePtr blank = hx_transparentImageWithSize({30, 30});
  return blank;
}

std::string HXLocationMarkerManager::keyForLabelImageCache(const HXImagePtr& icon, const std::string& label,
                                                           platform::Size size, std::uint64_t maxLabelWidth) {
  return HXMarkerImageDescription::current(label, icon, size, false, maxLabelWidth).cacheKey();
}

void HXLocationMarkerManager::configureMarkerForLocation(const LocationPtr& location,
                                                         const std::shared_ptr<HXLocationDisplayRule>& rule) {
  const auto marker = markerForLocation(location);
  if (!marker) return;
  if (const auto point = location->geometry()) {
    const auto coordinate = point->getCoordinate();
    if (!sameCoordinate(coordinate, marker->position())) marker->setPosition(coordinate);
  }
  const std::string title = rule ? rule->getLabelContent(*location).value_or("") : location->name();
  marker->setTitle(markerTitle(title));
}

void HXLocationMarkerManager::configureLocation(const LocationPtr& location,
                                                const std::shared_ptr<HXLocationDisplayRule>& rule) {
  const auto marker = markerForLocation(location);
  if (!marker) return;
  if (const auto pending = location->imageLoadingOperation()) pending->cancel();
  if (!rule) {
    marker->setIcon(createBlankImage());
    return;
  }
  HXImagePtr icon = rule->showIcon() ? (location->icon() ? location->icon() : rule->icon()) : nullptr;
  const auto ruleSize = rule->iconSize();
  const platform::Size size =
      ruleSize.height > 0 ? platform::Size{ruleSize.width, ruleSize.height} : HXMapControl::mapIconSize();
  auto [anchorX, anchorY] = location->iconMapAnchor();
  if (anchorX == 0 && anchorY == 0) anchorX = anchorY = 0.5;
  if (rule->showLabel() && rule->label()) {
    configureLabel(location, marker, rule, icon, size, {anchorX, anchorY});
  } else {
    configureIconOnly(location, marker, rule, std::move(icon), size, {anchorX, anchorY});
  }
}

void HXLocationMarkerManager::configureLabel(const LocationPtr& location,
                                             const std::shared_ptr<platform::Marker>& marker,
                                             const std::shared_ptr<HXLocationDisplayRule>& rule,
                                             const HXImagePtr& icon, platform::Size size,
                                             platform::Point anchor) {
  const std::string text = rule->getLabelContent(*location).value_or("");
  const auto maxLabelWidth = rule->labelMaxWidth();
  // The image, and the key it is kept under, follow the label settings, text-size step
  // and screen scale in force now.
  const auto description = HXMarkerImageDescription::current(text, icon, size, false, maxLabelWidth);
  // The icon's anchor measured in the whole image's width: the icon box is at its left.
  auto put = [marker, icon, size, anchor](const HXImagePtr& image) {
    const double x = icon ? size.width * anchor.x / image->size().width : anchor.x;
    marker->setIcon(image);
    marker->setInfoWindowAnchor({x, 0});
    marker->setGroundAnchor({x, anchor.y});
  };

  std::optional<std::string> key;
  if (rule->cacheRenderedImage()) {
    key = description.cacheKey();
    if (key == location->labelCacheKey()) {
      if (const auto cached = HXMarkerViewImageCache::getImageForKey(*key)) {
        if (marker->icon() != cached) put(cached);
        return;
      }
    }
  }
  location->setLabelCacheKey(key);
  // The marker takes its final size at once, transparent until the image is drawn.
  const auto placeholder = hx_transparentImageWithSize(
      HXMarkerImageRenderer::sizeForMarkerImageWithTitle(text, icon, size, maxLabelWidth));
  marker->setIcon(placeholder ? placeholder : createBlankImage());
  const auto token = std::make_shared<platform::Operation>();
  location->setImageLoadingOperation(token);
  platform::DispatchQueue::global(platform::Qos::UserInitiated)
      .async([description, key, location, token, put = std::move(put), marker] {
        auto image = HXMarkerImageRenderer::markerImage(description);
        platform::DispatchQueue::main().async([image = std::move(image), key, location, token, put, marker] {
          if (key && image) HXMarkerViewImageCache::setImageForKey(image, *key);
          if (location->imageLoadingOperation() != token || token->isCancelled()) return;
          if (image) {
            put(image);
          } else {
            marker->setIcon(createBlankImage());
          }
        });
      });
}

void HXLocationMarkerManager::configureIconOnly(const LocationPtr& location,
                                                const std::shared_ptr<platform::Marker>& marker,
                                                const std::shared_ptr<HXLocationDisplayRule>& rule,
                                                HXImagePtr icon, platform::Size size,
                                                platform::Point anchor) {
  if (marker->groundAnchor() != anchor) {
    marker->setGroundAnchor(anchor);
    marker->setInfoWindowAnchor({0.5, 0});
  }
  // Icons taller than wanted are scaled down once; a location's own rule keeps the result.
  if (icon && icon->size().height > size.height) {
    if (rule->cacheRenderedImage()) {
      const auto key = keyForResizedIcon(icon, size);
      if (auto cached = HXMarkerViewImageCache::getImageForKey(key)) {
        icon = std::move(cached);
      } else {
        icon = HXImageRenderer::imageResize(icon, size);
        if (icon) HXMarkerViewImageCache::setImageForKey(icon, key);
      }
    } else {
      icon = HXImageRenderer::imageResize(icon, size);
    }
    if (icon && location->displayRule() == rule && rule->icon() != icon && !location->icon())
      rule->setIcon(icon);
  }
  if (!icon) {
    marker->setIcon(createBlankImage());
  } else if (marker->icon() != icon) {
    marker->setIcon(icon);
  }
}

}  // namespace corvella
