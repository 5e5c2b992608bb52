#pragma once
// Which of a group of overlapping markers stays visible: each record gets one key before
// the group is ordered, and the keys alone decide. The order is strict and total (the
// record's tag breaks the last tie), so the same group always comes out the same way.
//
// Self-contained on purpose (standard headers only): a test builds it with the standard
// library's checking mode, which must not meet the library's own objects.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace corvella {

struct HXMarkerOverlapKey {
  // The selected location's record goes before every other.
  bool selected = false;
  // Display rank: higher first.
  double rank = 0;
  // A box along the drawn route leg yields to any other record of its rank.
  bool routeLine = false;
  // Priority at the time the key was made: higher first.
  double priority = 0;
  // Metres from the camera target: nearer first.
  double distance = 0;
  // The record's tag: lower first.
  std::uint64_t tag = 0;

  // A key whose numbers compare: a rank or priority that is not a number counts as the
  // lowest, a distance that is not a number as the farthest.
  static HXMarkerOverlapKey make(bool selected, double rank, bool routeLine, double priority, double distance,
                                 std::uint64_t tag) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {selected,
            std::isnan(rank) ? -inf : rank,
            routeLine,
            std::isnan(priority) ? -inf : priority,
            std::isnan(distance) ? inf : distance,
            tag};
  }
};

// Whether a goes before b when they overlap.
inline bool HXMarkerOverlapPrecedes(const HXMarkerOverlapKey& a, const HXMarkerOverlapKey& b) {
  if (a.selected != b.selected) return a.selected;
  if (a.rank != b.rank) return a.rank > b.rank;
  if (a.routeLine != b.routeLine) return b.routeLine;
  if (a.priority != b.priority) return a.priority > b.priority;
  if (a.distance != b.distance) return a.distance < b.distance;
  return a.tag < b.tag;
}

// Whether only the distance or the tag decides between a and b.
inline bool HXMarkerOverlapTiesBeforeDistance(const HXMarkerOverlapKey& a, const HXMarkerOverlapKey& b) {
  return a.selected == b.selected && a.rank == b.rank && a.routeLine == b.routeLine &&
         a.priority == b.priority;
}

// Orders `tags` (indexes into `keys`) first to last.
inline void HXOrderByOverlapPrecedence(std::vector<std::uint32_t>& tags,
                                       const std::vector<HXMarkerOverlapKey>& keys) {
  std::sort(tags.begin(), tags.end(),
            [&keys](std::uint32_t a, std::uint32_t b) { return HXMarkerOverlapPrecedes(keys[a], keys[b]); });
}

}  // namespace corvella
