/*
 * Builds the value that names one badged icon and compares two of them for the badge cache. Both
 * the hash and the comparison look at the icon's pixels through hx_imageIdentity, so two
 * separately loaded copies of one picture count as the same icon.
 */
#include "map/markers/HXBadgedIconConfiguration.h"

#include <functional>

#include "map/internal/HXImageIdentity.h"

namespace corvella {

namespace {

std::uint64_t hashOf(const platform::Color& color) {
  std::size_t seed = 0;
  for (double channel : {color.red(), color.green(), color.blue(), color.alpha()})
    hx_hashCombine(seed, std::hash<double>{}(channel));
  return seed;
}

}  // namespace

HXBadgedIconConfiguration::HXBadgedIconConfiguration(HXImagePtr originalIcon, std::string badgeText)
    : originalIcon_(std::move(originalIcon)), badgeText_(std::move(badgeText)) {}

std::uint64_t HXBadgedIconConfiguration::hash() const {
  // With padding 2, bottomRight gives 0.9 x 2 x 0.9 = 1.62 and adds 1, while topRight gives 0.02
  // and adds 0. Negative, NaN or huge products also add 0, since converting them to an unsigned
  // integer is undefined.
  const double positionPart = bagdePosition_.point.x * badgePadding_ * bagdePosition_.point.y;
  return hx_imageIdentity(originalIcon_).pixelHash ^ std::hash<std::string>{}(badgeText_) ^
         hashOf(badgeTextColor_) ^ hashOf(badgeBackgroundColor_) ^ badgeFont_.hash() ^
         static_cast<std::uint64_t>(positionPart > 0 && positionPart < 1.8e19 ? positionPart : 0);
}

bool HXBadgedIconConfiguration::operator==(const HXBadgedIconConfiguration& other) const {
  return hx_imageIdentity(originalIcon_) == hx_imageIdentity(other.originalIcon_) &&
         badgeText_ == other.badgeText_ && badgeTextColor_ == other.badgeTextColor_ &&
         badgePadding_ == other.badgePadding_ && badgeBackgroundColor_ == other.badgeBackgroundColor_ &&
         badgeFont_ == other.badgeFont_ && bagdePosition_ == other.bagdePosition_;
}

}  // namespace corvella
