#pragma once
// Fonts scaled by the user's text-size step (HXDynamicContentSizeHelper):
//   step    1     2     3     4    5     6     7    8     9     10   11   12
//   factor  0.66  0.77  0.88  1.0  1.33  1.66  2.0  2.33  2.66  3.0  3.5  4.0
// and 1.0 for 0 (not known yet) and for steps above 12.
#include <cstdint>

#include "platform/foundation/export.h"
#include "platform/graphics/font.h"

namespace corvella {

class CORVELLA_EXPORT HXDynamicFont {
 public:
  HXDynamicFont() = delete;

  static double dynamicFontScaleFactor();
  static double scaleFactorForTextSize(std::uint64_t step);
  // The same face at its size times the current factor.
  static platform::Font dynamicFontBasedOnFont(const platform::Font& font);
  // The map label font (HXMapLabelSettings) scaled.
  static platform::Font dynamicFontBasedOnMapLabelFont();
};

}  // namespace corvella
