#pragma once
// A colour: red, green, blue and alpha, each a fraction from 0 to 1, not premultiplied.
#include <string_view>

#include "platform/foundation/export.h"

namespace corvella::platform {

class CORVELLA_EXPORT Color {
 public:
  struct Components {
    double red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const Components&) const = default;
  };

  // Opaque black.
  Color() = default;
  // Each value is clamped to 0..1; NaN counts as 0.
  constexpr Color(double red, double green, double blue, double alpha = 1.0)
      : c_{clampUnit(red), clampUnit(green), clampUnit(blue), clampUnit(alpha)} {}

  // A hex colour text. The first character is skipped, whatever it is (normally "#");
  // from the second on, hexadecimal digits are read into an unsigned 32-bit value (0 when
  // there are none; it saturates at 0xFFFFFFFF). A text of exactly 9 characters is
  // RRGGBBAA, any other length RRGGBB with alpha 1. Short forms ("#FFF") are not
  // expanded. Lengths count UTF-16 units, as the texts of the records do.
  static Color fromHexString(std::string_view text);

  double red() const { return c_.red; }
  double green() const { return c_.green; }
  double blue() const { return c_.blue; }
  double alpha() const { return c_.alpha; }
  Components components() const { return c_; }

  // The same colour with another alpha (clamped like the constructor's).
  Color withAlpha(double alpha) const;

  bool operator==(const Color&) const = default;

 private:
  static constexpr double clampUnit(double v) { return v >= 0 ? (v <= 1 ? v : 1) : 0; }  // NaN fails v >= 0

  Components c_;
};

}  // namespace corvella::platform
