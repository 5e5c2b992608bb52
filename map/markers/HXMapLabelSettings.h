#pragma once
// The class-level label settings that every map control and the marker image renderers
// share: the label font, its colour, the white halo around the letters and the marker
// icon size.
//
// The settings are one immutable snapshot. A setter publishes a new snapshot as a whole;
// a renderer takes the current one once and draws a whole image from it, so an image
// drawn on a background thread never mixes two settings, nor sees a font being changed.
// Images drawn after a change use the new settings. Safe from any thread; the map control
// sets them on the main thread.
#include <memory>

#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/graphics/font.h"

namespace corvella {

struct CORVELLA_EXPORT HXMapLabelSettingsSnapshot {
  // "Arial Bold" of 14 points when the SDK's fonts have it, else the bold system font.
  platform::Font mapLabelFont;
  // #222222.
  platform::Color mapLabelColor;
  bool mapLabelHaloEnabled = true;
  // As stored: 0 x 0 reads as 20 x 20 (mapIconSize()).
  platform::Size storedMapIconSize;
};

class CORVELLA_EXPORT HXMapLabelSettings {
 public:
  HXMapLabelSettings() = delete;

  // The settings in force now; never none.
  static std::shared_ptr<const HXMapLabelSettingsSnapshot> current();

  static platform::Font mapLabelFont();
  static void setMapLabelFont(const platform::Font& font);
  // The font and the halo switch, in one change.
  static void setMapLabelFont(const platform::Font& font, bool showHalo);
  static bool isMapLabelHaloEnabled();
  static platform::Color mapLabelColor();
  static void setMapLabelColor(const platform::Color& color);
  // The stored size; 20 x 20 points when it is zero.
  static platform::Size mapIconSize();
  static void setMapIconSize(const platform::Size& size);

  // Back to the defaults (tests).
  static void reset();
};

}  // namespace corvella
