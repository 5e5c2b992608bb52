/*
 * Scales fonts by looking up a factor for the helper's current step; a returned font keeps its
 * size, so callers must ask again after a change.
 */
#include "map/markers/HXDynamicFont.h"

#include <array>

#include "map/markers/HXDynamicContentSizeHelper.h"
#include "map/markers/HXMapLabelSettings.h"

namespace corvella {

// The table is indexed by step, its first entry standing for the unknown step 0.
double HXDynamicFont::scaleFactorForTextSize(std::uint64_t step) {
  static constexpr std::array<double, 13> kFactors = {1.0, 0.66, 0.77, 0.88, 1.0, 1.33, 1.66,
                                                      2.0, 2.33, 2.66, 3.0,  3.5, 4.0};
  return step < kFactors.size() ? kFactors[step] : 1.0;
}

double HXDynamicFont::dynamicFontScaleFactor() {
  return scaleFactorForTextSize(HXDynamicContentSizeHelper::sharedInstance().dynamicTextSize());
}

platform::Font HXDynamicFont::dynamicFontBasedOnFont(const platform::Font& font) {
  // A 12 point font at step 5 becomes 12 x 1.33 = 15.96 points; sizes are not rounded.
  return font.withSize(font.pointSize() * dynamicFontScaleFactor());
}

platform::Font HXDynamicFont::dynamicFontBasedOnMapLabelFont() {
  return dynamicFontBasedOnFont(HXMapLabelSettings::mapLabelFont());
}

}  // namespace corvella
