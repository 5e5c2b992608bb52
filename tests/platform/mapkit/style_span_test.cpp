// Style spans of polylines, measured along the path's great circles.
#include "platform/mapkit/style_span.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/mapkit/sphere_geometry.h"

using namespace corvella::platform;

namespace {
const StrokeStyle kRed{{1, 0, 0, 1}};
const StrokeStyle kBlue{{0, 0, 1, 1}};
// Two segments along the equator, 0.01 degrees each.
const MapPath kPath{{0, 0}, {0, 0.01}, {0, 0.02}};
// Both segments have this length, so a length given as a multiple of it is also a count of
// segments, and the whole path is 2.
const double kSegment = geometryDistance({0, 0}, {0, 0.01});

// A span cut down to what the tests compare; with two styles in use, not red means blue.
struct Span {
  bool red;
  double segments;
};
std::vector<Span> simplified(const std::vector<StyleSpan>& spans) {
  std::vector<Span> out;
  for (const auto& s : spans) out.push_back({s.style == kRed, s.segments});
  return out;
}
}  // namespace

TEST(StyleSpans, StylesAndLengthsTakenInTurnUntilThePathEnds) {
  struct Case {
    const char* what;
    std::vector<double> lengths;
    std::vector<Span> spans;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The last span is cut at the path's end: 2.5 after 0.5 leaves 1.5. Styles and lengths both
  // start over when used up, so 0.8 gives red 0.8, blue 0.8, red 0.4. A length of zero produces no
  // span but uses up its style, which makes the next one blue, whereas negative and NaN lengths
  // are passed over without using a style.
  const Case cases[] = {
      {"a quarter drawn", {0.5 * kSegment, 2.5 * kSegment}, {{true, 0.5}, {false, 1.5}}},
      {"nothing drawn yet", {0, 2.2 * kSegment}, {{false, 2}}},
      {"lengths repeat", {0.8 * kSegment}, {{true, 0.8}, {false, 0.8}, {true, 0.4}}},
      {"unusable lengths are skipped", {-1, nan, 1.5 * kSegment}, {{true, 1.5}, {false, 0.5}}},
  };
  for (const auto& c : cases) {
    const auto spans = simplified(styleSpans(kPath, {kRed, kBlue}, c.lengths));
    ASSERT_EQ(spans.size(), c.spans.size()) << c.what;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(spans[i].red, c.spans[i].red) << c.what << " span " << i;
      EXPECT_NEAR(spans[i].segments, c.spans[i].segments, 1e-9) << c.what << " span " << i;
    }
  }
  // With no positive length in the list, repeating it would never advance along the path, so the
  // result must be empty.
  EXPECT_TRUE(styleSpans(kPath, {kRed}, {0, -3}).empty());
  EXPECT_TRUE(styleSpans(kPath, {}, {10}).empty());
  EXPECT_TRUE(styleSpans(MapPath{{0, 0}}, {kRed}, {10}).empty());
  // A tiny length on a long path stops at the span limit instead of running on.
  EXPECT_EQ(styleSpans(MapPath{{0, 0}, {0, 90}}, {kRed}, {1e-6}).size(), kMaxStyleSpans);
}
