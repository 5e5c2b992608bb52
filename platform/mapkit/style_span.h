#pragma once
// Style spans of a polyline: consecutive stretches of the line, each drawn in its own
// style and measured in segments of the line's path (fractions allowed).
#include <cstddef>
#include <vector>

#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/mapkit/map_path.h"

namespace corvella::platform {

struct CORVELLA_EXPORT StrokeStyle {
  Color color;  // a solid colour
  bool operator==(const StrokeStyle&) const = default;
};

struct CORVELLA_EXPORT StyleSpan {
  StrokeStyle style;
  double segments = 1;
  bool operator==(const StyleSpan&) const = default;
};

// The most spans styleSpans() gives for one path; a path that would need more keeps the
// rest of its length in the line's own style.
inline constexpr std::size_t kMaxStyleSpans = 1 << 16;

// Spans over the path that take the styles and the lengths (metres along its great
// circles) in turn, both lists from their start again when used up, until the path ends;
// the last span ends with the path. Lengths of 0, negative or not a number give no span.
// Empty for a path with fewer than two coordinates, no styles or no positive length.
CORVELLA_EXPORT std::vector<StyleSpan> styleSpans(const MapPath& path, const std::vector<StrokeStyle>& styles,
                                                  const std::vector<double>& lengths);

}  // namespace corvella::platform
