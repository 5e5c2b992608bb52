/*
 * Builds a pango layout from a text, a box and attributes, and reads its size back. Points become
 * pango units in pangoLength and points again in layoutSize.
 */
#include "platform/graphics/text_layout.h"

#include <cmath>

namespace corvella::platform {

namespace {

// Lengths beyond this many points count as unlimited (pango counts in 32-bit units).
constexpr double kLongestLength = 1e6;

// A length in pango units; -1 for an unlimited one.
int pangoLength(double points) {
  // NaN, infinity, zero and negative lengths fail the range test and give -1. The largest length,
  // 1e6 points at 1024 units each, is 1.024e9 and still fits an int.
  return points > 0 && points <= kLongestLength ? static_cast<int>(std::lround(points * PANGO_SCALE)) : -1;
}

PangoAlignment pangoAlignment(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Center:
      return PANGO_ALIGN_CENTER;
    case TextAlignment::Right:
      return PANGO_ALIGN_RIGHT;
    case TextAlignment::Left:
      break;
  }
  return PANGO_ALIGN_LEFT;
}

}  // namespace

GObjectPtr<PangoLayout> layoutText(PangoContext* context, std::string_view text, Size size,
                                   const TextAttributes& attributes, bool truncateLastVisibleLine) {
  GObjectPtr<PangoLayout> layout(pango_layout_new(context));
  PangoFontDescription* font = newPangoFontDescription(attributes.font);
  pango_layout_set_font_description(layout.get(), font);
  // The layout keeps its own copy of the description, so this one is freed at once.
  pango_font_description_free(font);
  // Bad bytes (and NUL characters) become U+FFFD.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  // The repaired copy ends in a NUL, so -1 lets pango find its length.
  pango_layout_set_text(layout.get(), valid, -1);
  g_free(valid);
  pango_layout_set_alignment(layout.get(), pangoAlignment(attributes.alignment));
  pango_layout_set_width(layout.get(), pangoLength(size.width));
  // This mode returns early: the box's height and truncateLastVisibleLine play no part in it.
  if (attributes.lineBreakMode == LineBreakMode::TruncatingTail) {
    pango_layout_set_height(layout.get(), -1);  // one line a paragraph
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    return layout;
  }
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  // Pango heeds a height only while ellipsizing is on, so the two calls belong together.
  if (const int height = pangoLength(size.height); truncateLastVisibleLine && height > 0) {
    pango_layout_set_height(layout.get(), height);
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
  }
  return layout;
}

Size layoutSize(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE,
          static_cast<double>(logical.height) / PANGO_SCALE};
}

}  // namespace corvella::platform
