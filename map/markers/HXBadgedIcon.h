#pragma once
// An icon with a small rounded badge of text on it (a live value on a location's marker,
// or the application's own badges). The badge is as tall as its text plus the padding
// above and below, and never narrower than tall; its centre lies at the configuration's
// position on the icon. The canvas grows beyond the icon only as far as the badge needs,
// with the icon in its middle, each icon pixel on one screen pixel. Finished images are
// kept in HXBadgedIconCache. Safe from any thread; two calls for one configuration may
// both draw, the later store replacing the earlier.
#include <string>

#include "Public/data/records/HXRecordImage.h"
#include "map/markers/HXBadgedIconConfiguration.h"
#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/graphics/font.h"

namespace corvella::platform {
class ImageContext;
}

namespace corvella {

class CORVELLA_EXPORT HXBadgedIcon {
 public:
  HXBadgedIcon() = delete;

  // The badged icon of the configuration at the screen's scale, from the cache or drawn.
  static HXImagePtr badgedIconWithConfig(const HXBadgedIconConfiguration& configuration);

  // Where the canvas, the icon and the badge lie, in points, for an icon of `iconSize`
  // points as drawn (none: 0 x 0) and a text of `textSize`.
  struct Layout {
    platform::Size canvas;
    platform::Rect icon;
    platform::Rect badge;
  };
  static Layout layout(platform::Size iconSize, platform::Size textSize, double padding,
                       const HXBagdePosition& position);

  // Fills a rectangle with corners of `cornerRadius` in the colour.
  static void drawRect(const platform::Rect& rect, double cornerRadius, const platform::Color& color,
                       platform::ImageContext& context);
  // The text centred horizontally inside the rectangle inset by the padding on all sides.
  static void drawText(const std::string& text, const platform::Color& textColor, const platform::Font& font,
                       const platform::Rect& rect, double padding, platform::ImageContext& context);
};

}  // namespace corvella
