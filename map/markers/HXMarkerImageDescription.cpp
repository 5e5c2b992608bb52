/*
 * Gathers the inputs of a marker image into one value and turns that value into a text key.
 * current() reads the shared settings, the text-size step and the screen scale at the call.
 * cacheKey() then works from the stored members alone, so it gives the same key however late it is
 * called.
 */
#include "map/markers/HXMarkerImageDescription.h"

#include <cstdio>

#include "map/internal/HXImageIdentity.h"
#include "map/markers/HXDynamicContentSizeHelper.h"
#include "platform/graphics/main_screen.h"

namespace corvella {

HXMarkerImageDescription HXMarkerImageDescription::current(std::string title, HXImagePtr icon,
                                                           platform::Size iconSize, bool opaque,
                                                           std::uint64_t maxLabelWidth) {
  // The values are matched to the members by position, so they must stay in the order in which the
  // struct declares them.
  return {std::move(title),
          std::move(icon),
          iconSize,
          opaque,
          maxLabelWidth,
          HXMapLabelSettings::current(),
          HXDynamicContentSizeHelper::sharedInstance().dynamicTextSize(),
          platform::MainScreen::scale()};
}

std::string HXMarkerImageDescription::cacheKey() const {
  const auto iconIdentity = hx_imageIdentity(icon);
  // A description must carry settings here; one that is default-constructed has a null pointer,
  // while current() fills it.
  const auto& font = settings->mapLabelFont;
  const auto color = settings->mapLabelColor;
  // Numbers are written exactly (hexadecimal floating point) and locale-free; the texts
  // go last, each after its length, so no text can imitate another field.
  char fields[512];
  // Only numbers go into the fixed buffer, as their written length is bounded; the texts can be of
  // any length and are appended to the string below.
  std::snprintf(
      fields, sizeof fields, "%d|%a|%a|%d|%llu|%llu|%a|%d|%016llx|%d|%d|%a|%d|%d|%a|%zx|%a|%a|%a|%a|",
      opaque ? 1 : 0, iconSize.width, iconSize.height, icon ? 1 : 0,
      static_cast<unsigned long long>(maxLabelWidth), static_cast<unsigned long long>(textSizeStep),
      screenScale, settings->mapLabelHaloEnabled ? 1 : 0,
      static_cast<unsigned long long>(iconIdentity.pixelHash), iconIdentity.pixelWidth,
      iconIdentity.pixelHeight, iconIdentity.scale, static_cast<int>(font.weight()), font.isItalic() ? 1 : 0,
      font.pointSize(), font.hash(), color.red(), color.green(), color.blue(), color.alpha());
  std::string key = fields;
  key += std::to_string(font.familyName().size()) + ":" + font.familyName();
  // The length counts bytes: the title "Cafe" adds "4:Cafe", and an empty title adds "0:".
  key += std::to_string(title.size()) + ":" + title;
  return key;
}

}  // namespace corvella
