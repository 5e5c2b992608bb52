/*
 * Cuts a path into styled stretches in one walk over its segments, measured by geometryDistance.
 * The position, a segment index plus the metres already covered in it, carries over from each span
 * to the next.
 */
#include "platform/mapkit/style_span.h"

#include <algorithm>

#include "platform/mapkit/sphere_geometry.h"

namespace corvella::platform {

namespace {
double usableLength(double length) { return length > 0 ? length : 0; }  // also for NaN
}  // namespace

std::vector<StyleSpan> styleSpans(const MapPath& path, const std::vector<StrokeStyle>& styles,
                                  const std::vector<double>& lengths) {
  const auto& coordinates = path.coordinates();
  std::vector<StyleSpan> spans;
  // Without a positive length the loop below would skip every turn and never end, or take a
  // remainder by zero for an empty list.
  if (coordinates.size() < 2 || styles.empty() ||
      std::none_of(lengths.begin(), lengths.end(), [](double l) { return usableLength(l) > 0; })) {
    return spans;
  }
  std::vector<double> segmentLengths;
  for (std::size_t i = 1; i < coordinates.size(); ++i) {
    segmentLengths.push_back(geometryDistance(coordinates[i - 1], coordinates[i]));
  }
  std::size_t segment = 0;  // the segment the next span starts in
  double intoSegment = 0;   // metres of it already covered
  for (std::size_t turn = 0; segment < segmentLengths.size() && spans.size() < kMaxStyleSpans; ++turn) {
    double remaining = usableLength(lengths[turn % lengths.size()]);
    // The turn still advances, so the style paired with this length is passed over too.
    if (remaining == 0) continue;
    double covered = 0;
    while (remaining > 0 && segment < segmentLengths.size()) {
      const double segmentLength = segmentLengths[segment];
      const double left = segmentLength - intoSegment;
      if (remaining >= left) {
        covered += segmentLength > 0 ? left / segmentLength : 1;
        remaining -= left;
        ++segment;
        intoSegment = 0;
      } else {
        // For segments of 100 m and 50 m, a length of 120 covers 1 + 20 / 50 = 1.4 segments.
        covered += remaining / segmentLength;
        intoSegment += remaining;
        remaining = 0;
      }
    }
    spans.push_back({styles[turn % styles.size()], covered});
  }
  return spans;
}

}  // namespace corvella::platform
