#pragma once
// The description of one badged icon: the icon, the badge's text, its colours, padding,
// font and position. A plain value.
#include <cstdint>
#include <string>

#include "Public/data/records/HXRecordImage.h"
#include "map/markers/HXBagdePosition.h"
#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"

namespace corvella {

class CORVELLA_EXPORT HXBadgedIconConfiguration {
 public:
  // Without an icon the badged icon is the badge alone.
  HXBadgedIconConfiguration(HXImagePtr originalIcon, std::string badgeText);

  const HXImagePtr& originalIcon() const { return originalIcon_; }
  const std::string& badgeText() const { return badgeText_; }

  // White.
  const platform::Color& badgeTextColor() const { return badgeTextColor_; }
  void setBadgeTextColor(const platform::Color& color) { badgeTextColor_ = color; }
  // Points between the text and the badge's edge on every side; 2.
  double badgePadding() const { return badgePadding_; }
  void setBadgePadding(double padding) { badgePadding_ = padding; }
  // Dark grey.
  const platform::Color& badgeBackgroundColor() const { return badgeBackgroundColor_; }
  void setBadgeBackgroundColor(const platform::Color& color) { badgeBackgroundColor_ = color; }
  // The system font of 12 points.
  const platform::Font& badgeFont() const { return badgeFont_; }
  void setBadgeFont(const platform::Font& font) { badgeFont_ = font; }
  // topRight.
  const HXBagdePosition& bagdePosition() const { return bagdePosition_; }
  void setBagdePosition(const HXBagdePosition& position) { bagdePosition_ = position; }

  // The exclusive-or of the hashes of the icon's pixels, the text, the colours and the
  // font, and the whole part of x x padding x y. Equal configurations hash equally;
  // different ones may too, so the badge cache compares whole configurations.
  std::uint64_t hash() const;
  // Equal in every field, the icon by its pixels, pixel size and scale.
  bool operator==(const HXBadgedIconConfiguration& other) const;

 private:
  HXImagePtr originalIcon_;
  std::string badgeText_;
  platform::Color badgeTextColor_{1, 1, 1};
  double badgePadding_ = 2.0;
  platform::Color badgeBackgroundColor_{1.0 / 3, 1.0 / 3, 1.0 / 3};
  platform::Font badgeFont_ = platform::Font::systemFont(12);
  HXBagdePosition bagdePosition_ = HXBagdePosition::topRight();
};

}  // namespace corvella
