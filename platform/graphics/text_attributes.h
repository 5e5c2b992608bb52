#pragma once
// How a text is drawn: font, colours, the outline of its letters, alignment and line
// breaking. A plain value.
#include <optional>

#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"

namespace corvella::platform {

enum class TextAlignment { Left, Center, Right };

enum class LineBreakMode {
  // Lines break between words; a word too long for a line breaks between characters.
  WordWrapping,
  // Each paragraph keeps to one line, its end replaced by "…" when it is too wide.
  TruncatingTail,
};

struct CORVELLA_EXPORT TextAttributes {
  Font font;              // the 12-point system font
  Color foregroundColor;  // opaque black
  // The letters' outline, in percent of the font size: 0 fills the letters; a positive
  // width strokes their outline and leaves them unfilled; a negative width fills them
  // and strokes the outline with the width's magnitude over the fill (a halo).
  double strokeWidth = 0;
  std::optional<Color> strokeColor;  // none: the foreground colour
  TextAlignment alignment = TextAlignment::Left;
  LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;
};

}  // namespace corvella::platform
