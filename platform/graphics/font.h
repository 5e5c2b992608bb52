#pragma once
// Fonts: a face of one of the SDK's font families at a size in points.
//
// The SDK draws text only with the fonts it was built with (the DejaVu families from the
// folders named by CORVELLA_FONT_DIRS), whatever other fonts the machine has, so that
// text measures and looks the same everywhere. The system font is DejaVu Sans.
// Fonts are plain values, safe to copy and use on any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/export.h"

struct _PangoFontDescription;

namespace corvella::platform {

// From lightest to heaviest. A family that lacks a weight shows its nearest face (DejaVu
// Sans has ExtraLight, Book and Bold: Semibold shows as Bold).
enum class FontWeight { UltraLight, Thin, Light, Regular, Medium, Semibold, Bold, Heavy, Black };

// The size text takes when none is given.
inline constexpr double kDefaultFontSize = 12;
// The largest font size; larger sizes are reduced to it.
inline constexpr double kMaxFontSize = 4096;

class CORVELLA_EXPORT Font {
 public:
  // The system font of 12 points.
  Font();

  static Font systemFont(double pointSize, FontWeight weight = FontWeight::Regular);
  static Font boldSystemFont(double pointSize);

  // The face called `name`, compared without regard to case: a face's full name ("DejaVu
  // Sans Bold"), its PostScript name ("DejaVuSans-Bold") or a family name ("DejaVu Serif",
  // its regular face). None when no face of the SDK's fonts has that name: the caller
  // falls back to a font of its choice, for instance
  // `fontWithName("Arial Bold", 14).value_or(Font::boldSystemFont(14))`.
  static std::optional<Font> fontWithName(std::string_view name, double pointSize);
  // The families of the SDK's fonts, sorted; empty when no font file was found.
  static std::vector<std::string> familyNames();

  const std::string& familyName() const { return family_; }
  double pointSize() const { return pointSize_; }
  FontWeight weight() const;
  // Italic or oblique.
  bool isItalic() const { return style_ != 0; }

  // The same face at another size.
  Font withSize(double pointSize) const;

  bool operator==(const Font&) const = default;
  std::size_t hash() const;

 private:
  Font(std::string family, int weight, int style, int stretch, double pointSize);
  friend _PangoFontDescription* newPangoFontDescription(const Font& font);

  std::string family_;
  int weight_;   // 100 (thin) to 900 (black); 400 regular, 700 bold
  int style_;    // as pango counts: 0 upright, 1 oblique, 2 italic
  int stretch_;  // as pango counts: 4 normal, 3 semi-condensed, 5 semi-expanded ...
  double pointSize_;
};

// The font as pango describes it, its size absolute (a point is one unit of the drawing);
// the caller frees it.
CORVELLA_EXPORT _PangoFontDescription* newPangoFontDescription(const Font& font);

}  // namespace corvella::platform
